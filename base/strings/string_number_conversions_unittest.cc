#include "base/strings/string_number_conversions.h"

#include <gtest/gtest.h>

#include <string>

namespace base {
namespace {

TEST(StringToUint64Test, AcceptsPlainDecimalOnly) {
  // clang-format off
  const struct {
    std::string input;
    bool ok;
    uint64_t value;
  } cases[] = {
      {"0", true, 0},
      {"42", true, 42},
      {"+42", true, 42},
      {"007", true, 7},
      {"18446744073709551615", true, UINT64_MAX},
      {"18446744073709551616", false, 0},
      {"99999999999999999999", false, 0},
      {"184467440737095516150", false, 0},
      {"", false, 0},
      {"+", false, 0},
      {"++42", false, 0},
      {"-1", false, 0},
      {"-0", false, 0},
      {"0x10", false, 0},
      {"1.5", false, 0},
      {"42 ", false, 0},
      {" 42", false, 0},
      {"4 2", false, 0},
      {std::string("42\0", 3), false, 0},
      {"\xD9\xA4", false, 0},  // an Arabic-Indic digit is not 0-9
  };
  // clang-format on
  for (const auto& c : cases) {
    uint64_t value = 12345;
    EXPECT_EQ(StringToUint64(c.input, &value), c.ok) << "input: " << c.input;
    EXPECT_EQ(value, c.ok ? c.value : 12345u) << "input: " << c.input;
  }
}

}  // namespace
}  // namespace base
