#include "pe_tag_helper/tag_keys.h"

#include <optional>

#include "base/values.h"

namespace pe_tag_helper {

bool ReadTagKey(const base::Value& root, std::string_view key, int32_t* out) {
  const std::optional<int> value = root.FindIntKey(key);
  if (!value) return false;
  *out = *value;
  return true;
}

bool ReadTagKey(const base::Value& root, std::string_view key,
                std::string* out) {
  const std::string* value = root.FindStringKey(key);
  if (!value) return false;
  *out = *value;
  return true;
}

bool ReadTagKey(const base::Value& root, std::string_view key, bool* out) {
  const std::optional<bool> value = root.FindBoolKey(key);
  if (!value) return false;
  *out = *value;
  return true;
}

}  // namespace pe_tag_helper
