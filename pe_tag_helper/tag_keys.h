#ifndef PE_TAG_HELPER_TAG_KEYS_H_
#define PE_TAG_HELPER_TAG_KEYS_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace base {
class Value;
}

namespace pe_tag_helper {

// Typed lookups of a member of the tag's JSON object, for every reader of
// the tag. Each is true when key names a member of the JSON type of *out,
// whose value it then stores there; otherwise false with *out unchanged
// (also when root is no object). The type follows the JSON reader's
// storage: an integer is a number without fraction or exponent within
// 32 bits, a boolean is true or false only, a string a JSON string only.
// Each caller logs a miss in its own words.
bool ReadTagKey(const base::Value& root, std::string_view key, int32_t* out);
bool ReadTagKey(const base::Value& root, std::string_view key,
                std::string* out);
bool ReadTagKey(const base::Value& root, std::string_view key, bool* out);

}  // namespace pe_tag_helper

#endif  // PE_TAG_HELPER_TAG_KEYS_H_
