#include "base/strings/string_number_conversions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(HexEncodeTest, TwoDigitsPerByteInOrder) {
  // clang-format off
  const struct {
    std::vector<unsigned char> bytes;
    const char* upper;
    const char* lower;
  } cases[] = {
      {{}, "", ""},
      {{0x00}, "00", "00"},
      {{0x0F}, "0F", "0f"},
      {{0xF0}, "F0", "f0"},
      {{0xFF}, "FF", "ff"},
      {{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF},
       "0123456789ABCDEF", "0123456789abcdef"},
      {{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, "001A2B3C4D5E", "001a2b3c4d5e"},
      {{0x80, 0x7F, 0x00, 0x9C}, "807F009C", "807f009c"},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(HexEncode(c.bytes.data(), c.bytes.size()), c.upper);
    EXPECT_EQ(HexEncodeLower(c.bytes.data(), c.bytes.size()), c.lower);
  }
}

}  // namespace
}  // namespace base
