#include "base/strings/string_util.h"

namespace base {
namespace {

bool IsUnicodeWhitespace(wchar_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

template <typename Char, typename Pred>
std::basic_string<Char> Trim(std::basic_string_view<Char> input, Pred pred) {
  size_t begin = 0, end = input.size();
  while (begin < end && pred(input[begin])) ++begin;
  while (end > begin && pred(input[end - 1])) --end;
  return std::basic_string<Char>(input.substr(begin, end - begin));
}

template <typename Char>
std::basic_string<Char> Lower(std::basic_string_view<Char> input) {
  std::basic_string<Char> out(input);
  for (Char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<Char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::wstring TrimWhitespace(std::wstring_view input) {
  return Trim(input, IsUnicodeWhitespace);
}

std::string ToLowerASCII(std::string_view input) { return Lower(input); }
std::wstring ToLowerASCII(std::wstring_view input) { return Lower(input); }

}  // namespace base
