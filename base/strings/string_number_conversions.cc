#include "base/strings/string_number_conversions.h"

namespace base {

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

}  // namespace base
