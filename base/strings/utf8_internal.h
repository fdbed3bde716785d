#ifndef BASE_STRINGS_UTF8_INTERNAL_H_
#define BASE_STRINGS_UTF8_INTERNAL_H_

#include <cstddef>
#include <cstdint>
#include <string>

// The UTF-8 steps that the string conversions and the JSON reader share.
namespace base::internal {

// Decodes one code point at text[*pos], advancing *pos. A well-formed
// sequence has no overlong form, no surrogate and nothing above U+10FFFF.
// An invalid sequence consumes its maximal valid prefix (at least one byte),
// yields U+FFFD and returns false.
bool DecodeUTF8(const unsigned char* text, size_t len, size_t* pos,
                uint32_t* code_point);

// Appends the UTF-8 form of a code point no greater than U+10FFFF.
void AppendUTF8(uint32_t code_point, std::string* out);

}  // namespace base::internal

#endif  // BASE_STRINGS_UTF8_INTERNAL_H_
