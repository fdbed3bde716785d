#ifndef BASE_STRINGS_UTF_STRING_CONVERSIONS_H_
#define BASE_STRINGS_UTF_STRING_CONVERSIONS_H_

#include <string>
#include <string_view>

namespace base {

// Invalid UTF-8 sequences and unpaired UTF-16 surrogates become U+FFFD.
// The return value of the bool forms tells whether the input was valid.
bool UTF8ToWide(const char* src, size_t src_len, std::wstring* output);
std::wstring UTF8ToWide(std::string_view utf8);
bool WideToUTF8(const wchar_t* src, size_t src_len, std::string* output);
std::string WideToUTF8(std::wstring_view wide);

// The "system" conversion is UTF-8 on Windows as well.
std::string SysWideToUTF8(std::wstring_view wide);

// The input must be ASCII; other bytes are widened as they are.
std::wstring ASCIIToWide(std::string_view ascii);

bool IsStringASCII(std::wstring_view text);
bool IsStringUTF8(std::string_view text);

}  // namespace base

#endif  // BASE_STRINGS_UTF_STRING_CONVERSIONS_H_
