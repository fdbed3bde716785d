// The version and the reporter directory that start-up hands to the crash
// handler, read from the real registry of the test prefix.
#include "launcher/crash_report_settings.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "base/win/registry.h"
#include "testing/helpers/test_util.h"

namespace launcher {
namespace {

// A key of its own under each root, with a different version in each.
class DisplayVersionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(user_.SetString(L"DisplayVersion", REG_SZ, L"1.0.0-user"));
    ASSERT_TRUE(
        machine_.SetString(L"DisplayVersion", REG_SZ, L"2.0.0-machine"));
  }

  // Removed after the case, each with its parent when no other case uses it.
  testing_util::ScopedRegistryKey user_{HKEY_CURRENT_USER, kParent};
  testing_util::ScopedRegistryKey machine_{HKEY_LOCAL_MACHINE, kParent};

 private:
  static constexpr wchar_t kParent[] = L"Software\\StovrelCrashSettingsTest";
};

// Each root reads its own key and never the other's.
TEST_F(DisplayVersionTest, OnlyZeroSelectsCurrentUser) {
  for (int32_t root : {0, 1, 2, -1}) {
    SCOPED_TRACE(root);
    EXPECT_EQ(ReadDisplayVersion(root, user_.subkey()),
              root == 0 ? L"1.0.0-user" : L"");
    EXPECT_EQ(ReadDisplayVersion(root, machine_.subkey()),
              root == 0 ? L"" : L"2.0.0-machine");
  }
}

TEST_F(DisplayVersionTest, UnreadableGivesEmpty) {
  EXPECT_EQ(ReadDisplayVersion(0, user_.subkey() + L"\\absent"), L"");
  base::win::RegKey key;
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, user_.subkey().c_str(), KEY_SET_VALUE),
            ERROR_SUCCESS);
  ASSERT_EQ(key.WriteValue(L"DisplayVersion", DWORD{234}), ERROR_SUCCESS);
  EXPECT_EQ(ReadDisplayVersion(0, user_.subkey()), L"");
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
