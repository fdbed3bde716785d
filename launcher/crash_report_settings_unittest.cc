// The version and the reporter directory that start-up hands to the crash
// handler, read from the real registry of the test prefix.
#include "launcher/crash_report_settings.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "base/win/registry.h"

namespace launcher {
namespace {

// The same subkey under both roots, with a different version in each.
class DisplayVersionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    subkey_ = L"Software\\StovrelCrashSettingsTest\\" +
              std::to_wstring(::GetCurrentProcessId()) + L"_" +
              std::to_wstring(::GetTickCount64());
    Put(HKEY_CURRENT_USER, REG_SZ, L"1.0.0-user");
    Put(HKEY_LOCAL_MACHINE, REG_SZ, L"2.0.0-machine");
  }
  void TearDown() override {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
      ::RegDeleteTreeW(root, subkey_.c_str());
  }
  void Put(HKEY root, DWORD type, const std::wstring& text) {
    base::win::RegKey key;
    ASSERT_EQ(key.Create(root, subkey_.c_str(), KEY_ALL_ACCESS), ERROR_SUCCESS);
    ASSERT_EQ(key.WriteValue(L"DisplayVersion", text, type), ERROR_SUCCESS);
  }

  std::wstring subkey_;
};

TEST_F(DisplayVersionTest, OnlyZeroSelectsCurrentUser) {
  for (int32_t root : {0, 1, 2, -1}) {
    SCOPED_TRACE(root);
    EXPECT_EQ(ReadDisplayVersion(root, subkey_),
              root == 0 ? L"1.0.0-user" : L"2.0.0-machine");
  }
}

TEST_F(DisplayVersionTest, UnreadableGivesEmpty) {
  EXPECT_EQ(ReadDisplayVersion(0, subkey_ + L"\\absent"), L"");
  base::win::RegKey key;
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, subkey_.c_str(), KEY_SET_VALUE),
            ERROR_SUCCESS);
  ASSERT_EQ(key.WriteValue(L"DisplayVersion", DWORD{234}), ERROR_SUCCESS);
  EXPECT_EQ(ReadDisplayVersion(0, subkey_), L"");
}

TEST(CrashReporterDirTest, VersionFolderThenTrayWithBackslash) {
  const base::FilePath exe_dir(L"C:\\Apps\\Stovrel");
  // clang-format off
  struct Case {
    const wchar_t* version;
    const wchar_t* expected;
  } cases[] = {
      {L"2.3.4", L"C:\\Apps\\Stovrel\\2.3.4\\tray\\"},
      {L"2.3.4 beta", L"C:\\Apps\\Stovrel\\2.3.4 beta\\tray\\"},
      {L"", L"C:\\Apps\\Stovrel\\tray\\"},
      // Not a plain folder name: the reporter stays inside the installation.
      {L"..", L"C:\\Apps\\Stovrel\\tray\\"},
      {L".", L"C:\\Apps\\Stovrel\\tray\\"},
      {L"..\\..\\Users\\Public", L"C:\\Apps\\Stovrel\\tray\\"},
      {L"../evil", L"C:\\Apps\\Stovrel\\tray\\"},
      {L"D:\\evil", L"C:\\Apps\\Stovrel\\tray\\"},
      {L"D:evil", L"C:\\Apps\\Stovrel\\tray\\"},
      // Names that path normalization turns into "..", or into another name.
      {L"...", L"C:\\Apps\\Stovrel\\tray\\"},
      {L".. ", L"C:\\Apps\\Stovrel\\tray\\"},
      {L"2.3.4.", L"C:\\Apps\\Stovrel\\tray\\"},
      {L"NUL", L"C:\\Apps\\Stovrel\\tray\\"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.version)));
    EXPECT_EQ(CrashReporterDirFor(exe_dir, c.version).value(), c.expected);
  }
  // A directory given with its own trailing separator gets no second one.
  EXPECT_EQ(CrashReporterDirFor(base::FilePath(L"C:\\Apps\\"), L"1").value(),
            L"C:\\Apps\\1\\tray\\");
}

}  // namespace
}  // namespace launcher
