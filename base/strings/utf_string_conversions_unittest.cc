#include "base/strings/utf_string_conversions.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(UTFConversionTest, ValidTextRoundTrips) {
  const std::string utf8 = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";
  const std::wstring wide = L"a\x00e9\x4e2d\xd83d\xde00";
  EXPECT_EQ(UTF8ToWide(utf8), wide);
  EXPECT_EQ(WideToUTF8(wide), utf8);
  EXPECT_EQ(SysWideToUTF8(wide), utf8);
}

TEST(UTFConversionTest, InvalidInputBecomesReplacementCharacter) {
  // clang-format off
  const struct {
    std::string utf8;
    std::wstring wide;
  } cases[] = {
      {"\xFF", L"\xfffd"},
      {"a\x80z", L"a\xfffdz"},
      {"\xC3", L"\xfffd"},                  // cut short
      {"\xE4\xB8z", L"\xfffdz"},            // cut short in the middle
      {"\xED\xA0\x80", L"\xfffd\xfffd\xfffd"},  // encoded surrogate
      {"\xC0\xAF", L"\xfffd\xfffd"},        // overlong
      {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(UTF8ToWide(c.utf8), c.wide) << ::testing::PrintToString(c.utf8);
  }
  EXPECT_EQ(WideToUTF8(std::wstring(L"x\xd800y")), "x\xEF\xBF\xBDy");
  EXPECT_EQ(WideToUTF8(std::wstring(L"\xdc00")), "\xEF\xBF\xBD");
  std::string out;
  EXPECT_FALSE(WideToUTF8(L"\xd800", 1, &out));
  std::wstring wout;
  EXPECT_FALSE(UTF8ToWide("\xFF", 1, &wout));
}

TEST(UTFConversionTest, Ascii) {
  EXPECT_EQ(ASCIIToWide("exe"), L"exe");
  EXPECT_TRUE(IsStringASCII(L"abc"));
  EXPECT_FALSE(IsStringASCII(L"ab\x00e9"));
  EXPECT_TRUE(IsStringUTF8("ok\xC3\xA9"));
  EXPECT_FALSE(IsStringUTF8("\xC3"));
}

}  // namespace
}  // namespace base
