/*
 * Parses the JSON text handed to the constructor with JSONReader, using the options the
 * constructor was given. A failed parse is reduced to the single parse error code and the reader's
 * message, which carries the line and column. Deserialize can be called once the object is built;
 * on success it writes nothing to its output pointers.
 */
#include "base/json/json_string_value_serializer.h"

#include "base/json/json_reader.h"

namespace base {

JSONStringValueDeserializer::JSONStringValueDeserializer(std::string_view json,
                                                         int options)
    : json_(json), options_(options) {}

// Returns the parsed value, or null on failure. The error outputs are written only on failure and
// only when the pointer is non-null, so a caller's earlier values survive a successful parse.
std::unique_ptr<Value> JSONStringValueDeserializer::Deserialize(
    int* error_code, std::string* error_message) {
  JSONReader::Result result =
      JSONReader::ReadAndReturnValueWithError(json_, options_);
  // A null value is the reader's only failure signal. error_description, error_line and
  // error_column are dropped here, because error_message already holds all three.
  if (!result.value) {
    if (error_code) *error_code = kJSONParseErrorCode;
    if (error_message) *error_message = result.error_message;
  }
  // Moves the value out of the local result, so the caller owns it.
  return std::move(result.value);
}

}  // namespace base
