#ifndef BASE_JSON_JSON_READER_H_
#define BASE_JSON_JSON_READER_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "base/values.h"

namespace base {

enum JSONParserOptions {
  // Strict RFC 8259 JSON.
  JSON_PARSE_RFC = 0,
  // Allows a comma after the last element of a list or dictionary.
  JSON_ALLOW_TRAILING_COMMAS = 1 << 0,
  // Turns invalid UTF-8 (and unpaired \u surrogates) into U+FFFD instead of
  // failing.
  JSON_REPLACE_INVALID_CHARACTERS = 1 << 1,
  // Allows raw control characters (below 0x20) inside strings.
  JSON_ALLOW_CONTROL_CHARS = 1 << 2,
  // Allows the escape \v inside strings.
  JSON_ALLOW_VERT_TAB = 1 << 3,
  // Allows the escape \x followed by two hexadecimal digits inside strings.
  JSON_ALLOW_X_ESCAPES = 1 << 4,
  // Allows // line comments and /* block */ comments between tokens.
  JSON_ALLOW_COMMENTS = 1 << 5,
  JSON_PARSE_CHROMIUM_EXTENSIONS = JSON_ALLOW_CONTROL_CHARS |
                                   JSON_ALLOW_VERT_TAB | JSON_ALLOW_X_ESCAPES |
                                   JSON_ALLOW_COMMENTS,
};

// Every parse failure is reported with this one code.
constexpr int kJSONParseErrorCode = 1;

// Reads JSON text into a Value. Pure text processing, no system calls.
class JSONReader {
 public:
  // Deeper documents are refused ("Too much nesting.").
  static constexpr int kStackMaxDepth = 200;
  // Longer input is refused ("Input string is too large (>2GB).").
  static constexpr size_t kMaxInputSize = std::numeric_limits<int32_t>::max();

  struct Result {
    // Null on failure.
    std::unique_ptr<Value> value;
    // On failure: "Line: %i, column: %i, %s".
    std::string error_message;
    // On failure: one of the descriptions below, without the position.
    std::string error_description;
    // On failure: where parsing stopped, both counted from 1 (the column in
    // bytes from the start of the line).
    int error_line = 0;
    int error_column = 0;
  };

  static Result ReadAndReturnValueWithError(std::string_view json, int options);
  static std::unique_ptr<Value> Read(std::string_view json,
                                     int options = JSON_PARSE_RFC);

  static const char kSyntaxError[];
  static const char kInvalidEscape[];
  static const char kUnexpectedToken[];
  static const char kTrailingComma[];
  static const char kTooMuchNesting[];
  static const char kUnexpectedDataAfterRoot[];
  static const char kUnsupportedEncoding[];
  static const char kUnquotedDictionaryKey[];
  static const char kInputTooLarge[];
  static const char kUnrepresentableNumber[];

  // "Line: %i, column: %i, %s".
  static std::string FormatErrorMessage(int line, int column,
                                        std::string_view description);
};

}  // namespace base

#endif  // BASE_JSON_JSON_READER_H_
