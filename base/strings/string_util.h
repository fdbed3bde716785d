#ifndef BASE_STRINGS_STRING_UTIL_H_
#define BASE_STRINGS_STRING_UTIL_H_

#include <cstdarg>
#include <string>
#include <string_view>

namespace base {

// Trims Unicode white space at both ends.
std::wstring TrimWhitespace(std::wstring_view input);

std::string ToLowerASCII(std::string_view input);
std::wstring ToLowerASCII(std::wstring_view input);

}  // namespace base

#endif  // BASE_STRINGS_STRING_UTIL_H_
