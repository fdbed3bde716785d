#include "base/strings/string_number_conversions.h"

namespace base {
namespace {

std::string HexEncodeWith(const char (&digits)[17], const void* bytes,
                          size_t size) {
  const unsigned char* in = static_cast<const unsigned char*>(bytes);
  std::string text(size * 2, '\0');
  for (size_t i = 0; i < size; ++i) {
    text[2 * i] = digits[in[i] >> 4];
    text[2 * i + 1] = digits[in[i] & 0x0f];
  }
  return text;
}

}  // namespace

bool StringToUint64(std::string_view input, uint64_t* output) {
  if (!input.empty() && input.front() == '+') input.remove_prefix(1);
  if (input.empty()) return false;
  uint64_t value = 0;
  for (const char c : input) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  *output = value;
  return true;
}

std::string HexEncode(const void* bytes, size_t size) {
  return HexEncodeWith("0123456789ABCDEF", bytes, size);
}

std::string HexEncodeLower(const void* bytes, size_t size) {
  return HexEncodeWith("0123456789abcdef", bytes, size);
}

}  // namespace base
