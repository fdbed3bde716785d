#include "base/json/json_reader.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "base/strings/utf8_internal.h"

namespace base {

const char JSONReader::kSyntaxError[] = "Syntax error.";
const char JSONReader::kInvalidEscape[] = "Invalid escape sequence.";
const char JSONReader::kUnexpectedToken[] = "Unexpected token.";
const char JSONReader::kTrailingComma[] = "Trailing comma not allowed.";
const char JSONReader::kTooMuchNesting[] = "Too much nesting.";
const char JSONReader::kUnexpectedDataAfterRoot[] =
    "Unexpected data after root element.";
const char JSONReader::kUnsupportedEncoding[] =
    "Unsupported encoding. JSON must be UTF-8.";
const char JSONReader::kUnquotedDictionaryKey[] =
    "Dictionary keys must be quoted.";
const char JSONReader::kInputTooLarge[] = "Input string is too large (>2GB).";
const char JSONReader::kUnrepresentableNumber[] =
    "Number cannot be represented.";

namespace {

using internal::AppendUTF8;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the well-formed UTF-8 sequence at text[pos] (no overlong forms,
// no surrogates, nothing above U+10FFFF), or 0 when it is not one.
size_t UTF8SequenceLength(std::string_view text, size_t pos) {
  size_t end = pos;
  uint32_t code_point;
  if (!internal::DecodeUTF8(reinterpret_cast<const unsigned char*>(text.data()),
                            text.size(), &end, &code_point)) {
    return 0;
  }
  return end - pos;
}

class Parser {
 public:
  Parser(std::string_view input, int options)
      : input_(input), options_(options) {}

  std::unique_ptr<Value> Parse() {
    auto root = std::make_unique<Value>();
    if (!SkipWhitespace() || !ParseValue(root.get())) return nullptr;
    if (!SkipWhitespace()) return nullptr;
    if (pos_ != input_.size()) {
      Fail(JSONReader::kUnexpectedDataAfterRoot, pos_);
      return nullptr;
    }
    return root;
  }

  const char* error() const { return error_; }

  // Line and column (from 1) of the error position. A line ends at a line
  // feed, a carriage return, or the pair of both, whichever the file's
  // author saved.
  void ErrorLocation(int* line, int* column) const {
    size_t line_start = 0;
    int lines = 1;
    for (size_t i = 0; i < error_pos_ && i < input_.size(); ++i) {
      if (EndsLine(i)) {
        ++lines;
        line_start = i + 1;
      }
    }
    *line = lines;
    *column = static_cast<int>(error_pos_ - line_start) + 1;
  }

 private:
  bool Fail(const char* description, size_t pos) {
    error_ = description;
    error_pos_ = pos;
    return false;
  }

  // Whether the byte at i is the last one of a line break: a line feed, or a
  // carriage return that no line feed follows.
  bool EndsLine(size_t i) const {
    if (input_[i] == '\n') return true;
    return input_[i] == '\r' &&
           (i + 1 == input_.size() || input_[i + 1] != '\n');
  }

  bool AtEnd() const { return pos_ >= input_.size(); }
  char Peek(size_t ahead = 0) const {
    return pos_ + ahead < input_.size() ? input_[pos_ + ahead] : '\0';
  }
  bool Allowed(int option) const { return (options_ & option) != 0; }

  // Skips blanks and, when allowed, comments. False on a broken comment.
  bool SkipWhitespace() {
    while (!AtEnd()) {
      const char c = input_[pos_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++pos_;
      } else if (c == '/' && Allowed(JSON_ALLOW_COMMENTS)) {
        if (!SkipComment()) return false;
      } else {
        break;
      }
    }
    return true;
  }

  bool SkipComment() {
    const size_t start = pos_;
    if (Peek(1) == '/') {
      pos_ += 2;
      // To the end of the line, however it ends.
      while (!AtEnd() && input_[pos_] != '\n' && input_[pos_] != '\r') {
        if (!SkipCommentByte()) return false;
      }
      return true;
    }
    if (Peek(1) == '*') {
      pos_ += 2;
      while (!AtEnd()) {
        if (input_[pos_] == '*' && Peek(1) == '/') {
          pos_ += 2;
          return true;
        }
        if (!SkipCommentByte()) return false;
      }
      return Fail(JSONReader::kSyntaxError, pos_);
    }
    return Fail(JSONReader::kSyntaxError, start);
  }

  // Comments are text too: they must be UTF-8 like the rest.
  bool SkipCommentByte() {
    const size_t length = UTF8SequenceLength(input_, pos_);
    if (length == 0) {
      if (!Allowed(JSON_REPLACE_INVALID_CHARACTERS))
        return Fail(JSONReader::kUnsupportedEncoding, pos_);
      ++pos_;
      return true;
    }
    pos_ += length;
    return true;
  }

  bool ParseValue(Value* out) {
    if (AtEnd()) return Fail(JSONReader::kUnexpectedToken, pos_);
    const char c = input_[pos_];
    switch (c) {
      case '{':
        return ParseDict(out);
      case '[':
        return ParseList(out);
      case '"': {
        std::string text;
        if (!ParseString(&text)) return false;
        *out = Value(std::move(text));
        return true;
      }
      case 't':
      case 'f':
      case 'n':
        return ParseLiteral(out);
      default:
        if (c == '-' || IsDigit(c)) return ParseNumber(out);
        return Fail(JSONReader::kUnexpectedToken, pos_);
    }
  }

  bool EnterNesting() {
    if (++depth_ > JSONReader::kStackMaxDepth)
      return Fail(JSONReader::kTooMuchNesting, pos_);
    return true;
  }

  // After an element: the closing bracket ends the container; a comma asks for
  // another element, unless the closing bracket follows it (a trailing comma,
  // accepted only when the options allow it). Sets *closed when the container
  // ended.
  bool ParseSeparator(char closing, bool* closed) {
    *closed = false;
    if (AtEnd()) return Fail(JSONReader::kSyntaxError, pos_);
    if (input_[pos_] == closing) {
      ++pos_;
      *closed = true;
      return true;
    }
    if (input_[pos_] != ',') return Fail(JSONReader::kSyntaxError, pos_);
    const size_t comma = pos_++;
    if (!SkipWhitespace()) return false;
    if (Peek() == closing) {
      if (!Allowed(JSON_ALLOW_TRAILING_COMMAS))
        return Fail(JSONReader::kTrailingComma, comma);
      ++pos_;
      *closed = true;
    }
    return true;
  }

  bool ParseDict(Value* out) {
    if (!EnterNesting()) return false;
    ++pos_;  // '{'
    Value dict(Value::Type::DICT);
    if (!SkipWhitespace()) return false;
    if (Peek() == '}') {
      ++pos_;
    } else {
      for (;;) {
        // Only a string is a key: a name in single quotes or none, a number,
        // a literal, a container, a stray comma or colon, and the end of the
        // text where a key belongs are all unquoted keys. (A closing brace
        // after a comma never gets here: that is a trailing comma.)
        if (AtEnd() || input_[pos_] != '"')
          return Fail(JSONReader::kUnquotedDictionaryKey, pos_);
        std::string key;
        if (!ParseString(&key) || !SkipWhitespace()) return false;
        if (AtEnd() || input_[pos_] != ':')
          return Fail(JSONReader::kSyntaxError, pos_);
        ++pos_;
        if (!SkipWhitespace()) return false;
        Value member;
        if (!ParseValue(&member) || !SkipWhitespace()) return false;
        dict.Set(key, std::move(member));
        bool closed = false;
        if (!ParseSeparator('}', &closed)) return false;
        if (closed) break;
      }
    }
    --depth_;
    *out = std::move(dict);
    return true;
  }

  bool ParseList(Value* out) {
    if (!EnterNesting()) return false;
    ++pos_;  // '['
    Value list(Value::Type::LIST);
    if (!SkipWhitespace()) return false;
    if (Peek() == ']') {
      ++pos_;
    } else {
      for (;;) {
        Value element;
        if (!ParseValue(&element) || !SkipWhitespace()) return false;
        list.Append(std::move(element));
        bool closed = false;
        if (!ParseSeparator(']', &closed)) return false;
        if (closed) break;
      }
    }
    --depth_;
    *out = std::move(list);
    return true;
  }

  // Four hex digits at input_[at]; -1 when they are not there.
  int ReadHex4(size_t at) const {
    if (at > input_.size() || input_.size() - at < 4) return -1;
    int value = 0;
    for (size_t i = 0; i < 4; ++i) {
      const int digit = HexValue(input_[at + i]);
      if (digit < 0) return -1;
      value = value * 16 + digit;
    }
    return value;
  }

  // \uXXXX, with a following \uXXXX when the first is a high surrogate.
  bool ParseUnicodeEscape(size_t escape_start, std::string* out) {
    const int first = ReadHex4(pos_ + 2);
    if (first < 0) return Fail(JSONReader::kInvalidEscape, escape_start);
    pos_ += 6;
    uint32_t code_point = static_cast<uint32_t>(first);
    bool valid = true;
    if (code_point >= 0xD800 && code_point <= 0xDBFF) {
      const int second =
          (Peek() == '\\' && Peek(1) == 'u') ? ReadHex4(pos_ + 2) : -1;
      if (second >= 0xDC00 && second <= 0xDFFF) {
        pos_ += 6;
        code_point = 0x10000 + ((code_point - 0xD800) << 10) +
                     (static_cast<uint32_t>(second) - 0xDC00);
      } else {
        valid = false;
      }
    } else if (code_point >= 0xDC00 && code_point <= 0xDFFF) {
      valid = false;
    }
    if (!valid) {
      if (!Allowed(JSON_REPLACE_INVALID_CHARACTERS))
        return Fail(JSONReader::kInvalidEscape, escape_start);
      code_point = 0xFFFD;
    }
    AppendUTF8(code_point, out);
    return true;
  }

  bool ParseEscape(std::string* out) {
    const size_t start = pos_;  // at the backslash
    if (pos_ + 1 >= input_.size())
      return Fail(JSONReader::kSyntaxError, pos_ + 1);
    const char c = input_[pos_ + 1];
    char simple = 0;
    switch (c) {
      case '"':
        simple = '"';
        break;
      case '\\':
        simple = '\\';
        break;
      case '/':
        simple = '/';
        break;
      case 'b':
        simple = '\b';
        break;
      case 'f':
        simple = '\f';
        break;
      case 'n':
        simple = '\n';
        break;
      case 'r':
        simple = '\r';
        break;
      case 't':
        simple = '\t';
        break;
      case 'v':
        if (!Allowed(JSON_ALLOW_VERT_TAB))
          return Fail(JSONReader::kInvalidEscape, start);
        simple = '\v';
        break;
      case 'x': {
        const int high = HexValue(Peek(2));
        const int low = HexValue(Peek(3));
        if (!Allowed(JSON_ALLOW_X_ESCAPES) || high < 0 || low < 0)
          return Fail(JSONReader::kInvalidEscape, start);
        AppendUTF8(static_cast<uint32_t>(high * 16 + low), out);
        pos_ += 4;
        return true;
      }
      case 'u':
        return ParseUnicodeEscape(start, out);
      default:
        return Fail(JSONReader::kInvalidEscape, start);
    }
    out->push_back(simple);
    pos_ += 2;
    return true;
  }

  bool ParseString(std::string* out) {
    ++pos_;  // opening quote
    for (;;) {
      if (AtEnd()) return Fail(JSONReader::kSyntaxError, pos_);
      const unsigned char c = static_cast<unsigned char>(input_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c == '\\') {
        if (!ParseEscape(out)) return false;
      } else if (c < 0x20) {
        if (!Allowed(JSON_ALLOW_CONTROL_CHARS))
          return Fail(JSONReader::kSyntaxError, pos_);
        out->push_back(static_cast<char>(c));
        ++pos_;
      } else if (c < 0x80) {
        out->push_back(static_cast<char>(c));
        ++pos_;
      } else {
        const size_t length = UTF8SequenceLength(input_, pos_);
        if (length == 0) {
          if (!Allowed(JSON_REPLACE_INVALID_CHARACTERS))
            return Fail(JSONReader::kUnsupportedEncoding, pos_);
          AppendUTF8(0xFFFD, out);
          ++pos_;
        } else {
          out->append(input_.substr(pos_, length));
          pos_ += length;
        }
      }
    }
  }

  bool ParseLiteral(Value* out) {
    const std::string_view rest = input_.substr(pos_);
    if (rest.substr(0, 4) == "true") {
      *out = Value(true);
      pos_ += 4;
    } else if (rest.substr(0, 5) == "false") {
      *out = Value(false);
      pos_ += 5;
    } else if (rest.substr(0, 4) == "null") {
      *out = Value();
      pos_ += 4;
    } else {
      return Fail(JSONReader::kSyntaxError, pos_);
    }
    return true;
  }

  bool ParseNumber(Value* out) {
    const size_t start = pos_;
    if (Peek() == '-') ++pos_;
    if (AtEnd() || !IsDigit(input_[pos_]))
      return Fail(JSONReader::kSyntaxError, pos_);
    if (input_[pos_] == '0') {
      ++pos_;
      if (!AtEnd() && IsDigit(input_[pos_]))
        return Fail(JSONReader::kSyntaxError, pos_);
    } else {
      while (!AtEnd() && IsDigit(input_[pos_])) ++pos_;
    }
    bool whole = true;
    if (Peek() == '.') {
      whole = false;
      ++pos_;
      if (AtEnd() || !IsDigit(input_[pos_]))
        return Fail(JSONReader::kSyntaxError, pos_);
      while (!AtEnd() && IsDigit(input_[pos_])) ++pos_;
    }
    if (!AtEnd() && (input_[pos_] == 'e' || input_[pos_] == 'E')) {
      whole = false;
      ++pos_;
      if (!AtEnd() && (input_[pos_] == '+' || input_[pos_] == '-')) ++pos_;
      if (AtEnd() || !IsDigit(input_[pos_]))
        return Fail(JSONReader::kSyntaxError, pos_);
      while (!AtEnd() && IsDigit(input_[pos_])) ++pos_;
    }
    const std::string_view text = input_.substr(start, pos_ - start);

    // Whole numbers in the 32-bit range are integers; ten digits at most
    // keep the sum inside 64 bits.
    const size_t digits = text.size() - (text[0] == '-' ? 1 : 0);
    if (whole && digits <= 10) {
      int64_t value = 0;
      for (char c : text) {
        if (IsDigit(c)) value = value * 10 + (c - '0');
      }
      if (text[0] == '-') value = -value;
      if (value >= std::numeric_limits<int32_t>::min() &&
          value <= std::numeric_limits<int32_t>::max()) {
        *out = Value(static_cast<int>(value));
        return true;
      }
    }

    double value = 0.0;
    const auto result =
        std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
      // Tells an overflow (refused) from an underflow (close to zero).
      const std::string copy(text);
      value = std::strtod(copy.c_str(), nullptr);
    } else if (result.ec != std::errc()) {
      return Fail(JSONReader::kSyntaxError, start);
    }
    if (!std::isfinite(value))
      return Fail(JSONReader::kUnrepresentableNumber, start);
    *out = Value(value);
    return true;
  }

  std::string_view input_;
  int options_;
  size_t pos_ = 0;
  int depth_ = 0;
  const char* error_ = nullptr;
  size_t error_pos_ = 0;
};

}  // namespace

std::string JSONReader::FormatErrorMessage(int line, int column,
                                           std::string_view description) {
  char prefix[64];
  std::snprintf(prefix, sizeof(prefix), "Line: %i, column: %i, ", line, column);
  return std::string(prefix).append(description);
}

JSONReader::Result JSONReader::ReadAndReturnValueWithError(
    std::string_view json, int options) {
  Result result;
  if (json.size() > kMaxInputSize) {
    result.error_description = kInputTooLarge;
    result.error_line = 1;
    result.error_column = 1;
  } else {
    // A byte-order mark is no part of the text; positions count after it.
    if (json.substr(0, 3) == "\xEF\xBB\xBF") json.remove_prefix(3);
    Parser parser(json, options);
    result.value = parser.Parse();
    if (result.value) return result;
    result.error_description = parser.error();
    parser.ErrorLocation(&result.error_line, &result.error_column);
  }
  result.error_message = FormatErrorMessage(
      result.error_line, result.error_column, result.error_description);
  return result;
}

std::unique_ptr<Value> JSONReader::Read(std::string_view json, int options) {
  return ReadAndReturnValueWithError(json, options).value;
}

}  // namespace base
