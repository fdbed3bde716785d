#ifndef BASE_JSON_JSON_STRING_VALUE_SERIALIZER_H_
#define BASE_JSON_JSON_STRING_VALUE_SERIALIZER_H_

#include <memory>
#include <string>
#include <string_view>

#include "base/values.h"

namespace base {

// Parses JSON text held in memory. The text must outlive the deserializer.
class JSONStringValueDeserializer {
 public:
  // options: JSONParserOptions bits.
  JSONStringValueDeserializer(std::string_view json, int options = 0);
  JSONStringValueDeserializer(const JSONStringValueDeserializer&) = delete;
  JSONStringValueDeserializer& operator=(const JSONStringValueDeserializer&) =
      delete;

  // The parsed value, or null with *error_code 1 and *error_message
  // "Line: %i, column: %i, %s". Either pointer may be null.
  std::unique_ptr<Value> Deserialize(int* error_code,
                                     std::string* error_message);

 private:
  std::string_view json_;
  int options_;
};

}  // namespace base

#endif  // BASE_JSON_JSON_STRING_VALUE_SERIALIZER_H_
