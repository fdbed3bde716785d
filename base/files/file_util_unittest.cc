#include "base/files/file_util.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "base/strings/utf_string_conversions.h"
#include "base/win/scoped_handle.h"
#include "testing/helpers/test_util.h"

namespace base {
namespace {

// Points the temporary folder at a folder of the test's own, for the rest
// of the case.
class CreateTemporaryFileTest : public ::testing::Test {
 protected:
  void UseTempDir(const std::wstring& dir) {
    ASSERT_TRUE(env_.Set(L"TMP", dir.c_str()));
    ASSERT_TRUE(env_.Set(L"TEMP", dir.c_str()));
  }

  testing_util::ScopedTempDir temp_;
  // Declared after temp_, so the variables are restored before the folder
  // they name goes.
  testing_util::ScopedEnvironment env_;
};

TEST_F(CreateTemporaryFileTest, MakesFreshEmptyUuidNamedFiles) {
  // The trailing separator that Windows hands back is not doubled.
  UseTempDir(temp_.path().value() + L"\\");
  FilePath first, second;
  ASSERT_TRUE(CreateTemporaryFile(&first));
  ASSERT_TRUE(CreateTemporaryFile(&second));
  EXPECT_NE(first.value(), second.value());

  const std::regex v4_name(
      "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\."
      "tmp");
  for (const FilePath& path : {first, second}) {
    EXPECT_EQ(path.DirName().value(), temp_.path().value());
    EXPECT_TRUE(std::regex_match(WideToUTF8(path.BaseName().value()), v4_name))
        << path.AsUTF8Unsafe();
    std::string contents = "x";
    ASSERT_TRUE(testing_util::ReadFileToString(path, &contents));
    EXPECT_EQ(contents, "");
    // Closed again: the file can be opened without sharing.
    const win::ScopedHandle file(::CreateFileW(path.value().c_str(),
                                               GENERIC_WRITE, 0, nullptr,
                                               OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(file.is_valid());
  }
}

TEST_F(CreateTemporaryFileTest,
       FailsWithoutTouchingThePathWhenNoFileCanBeMade) {
  UseTempDir(temp_.path().Append(L"missing").value());
  FilePath path(L"C:\\untouched");
  EXPECT_FALSE(CreateTemporaryFile(&path));
  EXPECT_EQ(path.value(), L"C:\\untouched");
}

TEST(FilePathUtf8Test, AsUTF8Unsafe) {
  EXPECT_EQ(FilePath(L"C:\\caf\u00e9\\a.tmp.dmp").AsUTF8Unsafe(),
            "C:\\caf\xC3\xA9\\a.tmp.dmp");
  EXPECT_EQ(FilePath(std::wstring(L"C:\\x\xD800y")).AsUTF8Unsafe(),
            "C:\\x\xEF\xBF\xBDy");
}

}  // namespace
}  // namespace base
