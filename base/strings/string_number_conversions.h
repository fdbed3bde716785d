#ifndef BASE_STRINGS_STRING_NUMBER_CONVERSIONS_H_
#define BASE_STRINGS_STRING_NUMBER_CONVERSIONS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

// Decimal digits with at most one leading '+'; nothing else is allowed, not
// even white space. False on anything else and on a value above
// UINT64_MAX, in which case *output is left unchanged.
bool StringToUint64(std::string_view input, uint64_t* output);

// Two hex digits per byte, in the bytes' order, with no separators: upper
// case for HexEncode (MAC text), lower case for HexEncodeLower (the device
// identifier, digests).
std::string HexEncode(const void* bytes, size_t size);
std::string HexEncodeLower(const void* bytes, size_t size);

}  // namespace base

#endif  // BASE_STRINGS_STRING_NUMBER_CONVERSIONS_H_
