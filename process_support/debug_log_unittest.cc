#include "process_support/debug_log.h"

#include <gtest/gtest.h>

namespace process_support {
namespace {

void AppendFormat(std::string* dst, const char* format, ...) {
  va_list args;
  va_start(args, format);
  StringAppendFormatV(dst, format, args);
  va_end(args);
}

TEST(StringAppendFormatVTest, AppendsExactlyTheFormattedText) {
  // clang-format off
  const struct {
    std::string start;
    const char* format;
    int number;
    const char* text;
    std::string expected;
  } cases[] = {
      {"", "%d:%s", 42, "x", "42:x"},
      {"keep ", "[dump_uploader] pid=%d %s", 7, "ok", "keep [dump_uploader] pid=7 ok"},
      {"unchanged", "", 0, "", "unchanged"},
      {"", "%.0d%s", 0, "", ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    std::string s = c.start;
    AppendFormat(&s, c.format, c.number, c.text);
    EXPECT_EQ(s, c.expected);
    EXPECT_EQ(s.size(), c.expected.size());  // no NUL left inside
  }
}

TEST(StringAppendFormatVTest, LongTextIsWhole) {
  const std::string long_text(5000, 'z');
  std::string s = "a";
  AppendFormat(&s, "%s%zu", long_text.c_str(), size_t{18446744073709551615u});
  EXPECT_EQ(s, "a" + long_text + "18446744073709551615");
}

}  // namespace
}  // namespace process_support
