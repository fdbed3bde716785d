#include "base/files/file_path.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(FilePathTest, Append) {
  // clang-format off
  const struct {
    const wchar_t* base;
    std::wstring component;
    const wchar_t* expected;
  } cases[] = {
      {L"C:\\inst", L"1.2.0", L"C:\\inst\\1.2.0"},
      {L"C:\\inst\\", L"1.2.0", L"C:\\inst\\1.2.0"},
      {L"C:\\inst", L"", L"C:\\inst"},
      {L"C:\\", L"x", L"C:\\x"},
      {L"C:", L"x", L"C:x"},
      {L"", L"x", L"x"},
      {L".", L"x", L"x"},
      {L"C:\\inst", std::wstring(L"ab\0cd", 5), L"C:\\inst\\ab"},
      {L"C:\\inst", L"tray\\", L"C:\\inst\\tray\\"},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(FilePath(c.base).Append(c.component).value(), c.expected)
        << ::testing::PrintToString(std::wstring(c.base));
  }
}

TEST(FilePathTest, DirNameAndBaseName) {
  // clang-format off
  const struct {
    const wchar_t* path;
    const wchar_t* dir;
    const wchar_t* base;
  } cases[] = {
      {L"C:\\a\\b.exe", L"C:\\a", L"b.exe"},
      {L"C:\\a\\b\\", L"C:\\a", L"b"},
      {L"C:\\b.exe", L"C:\\", L"b.exe"},
      {L"b.exe", L".", L"b.exe"},
      {L"Z:/unix/style", L"Z:/unix", L"style"},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(FilePath(c.path).DirName().value(), c.dir) << c.path;
    EXPECT_EQ(FilePath(c.path).BaseName().value(), c.base) << c.path;
  }
}

TEST(FilePathTest, Extensions) {
  EXPECT_EQ(
      FilePath(L"C:\\d\\stovrel_launcher.exe").ReplaceExtension(L"log").value(),
      L"C:\\d\\stovrel_launcher.log");
  EXPECT_EQ(FilePath(L"C:\\d.x\\noext").ReplaceExtension(L"log").value(),
            L"C:\\d.x\\noext.log");
  EXPECT_EQ(FilePath(L"C:\\d\\app").AddExtension(L"exe").value(),
            L"C:\\d\\app.exe");
  EXPECT_EQ(FilePath(L"C:\\d\\app.").AddExtension(L"exe").value(),
            L"C:\\d\\app.exe");
  EXPECT_EQ(FilePath(L"C:\\d\\app.v1").AddExtensionASCII("exe").value(),
            L"C:\\d\\app.v1.exe");
  EXPECT_EQ(FilePath(L"C:\\d\\app").AddExtension(L"").value(), L"C:\\d\\app");
  EXPECT_EQ(FilePath(L"a.tar.gz").Extension(), L".gz");
}

TEST(FilePathTest, ConstructorCutsAtNul) {
  EXPECT_EQ(FilePath(std::wstring(L"C:\\a\0b", 6)).value(), L"C:\\a");
}

}  // namespace
}  // namespace base
