// The JSON reader: accepted documents, the integer rule, and each error with
// its position; the string and file deserializers' codes.
#include "base/json/json_reader.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/json/json_file_value_serializer.h"
#include "base/json/json_string_value_serializer.h"
#include "base/win/scoped_handle.h"
#include "testing/helpers/test_util.h"

namespace base {
namespace {

constexpr int kExt = JSON_PARSE_CHROMIUM_EXTENSIONS;

TEST(JSONReaderTest, OptionValues) {
  // The extension set is 4 | 8 | 16 | 32 = 60. It leaves out trailing commas (1) and character
  // replacement (2), which are the two flags that make up 3 on the next line.
  EXPECT_EQ(JSON_PARSE_CHROMIUM_EXTENSIONS, 60);
  EXPECT_EQ(JSON_ALLOW_TRAILING_COMMAS | JSON_REPLACE_INVALID_CHARACTERS, 3);
}

// One input that must fail: the options it is parsed with and the full message expected, position
// included.
struct ErrorCase {
  const char* name;
  std::string json;
  int options;
  std::string message;
};

// Each case fails with code 1 and exactly its message.
template <size_t N>
void ExpectErrors(const ErrorCase (&cases)[N]) {
  // SCOPED_TRACE tags each failed expectation with the case name, so a failure inside this shared
  // loop points to the case that broke.
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The code starts at 0, so a deserializer that forgot to set it would fail the check against
    // 1.
    int code = 0;
    std::string message;
    JSONStringValueDeserializer deserializer(c.json, c.options);
    // Deserialize returns null on failure and sets the code to kJSONParseErrorCode. The message is
    // the reader's "Line: %i, column: %i, %s" text.
    EXPECT_EQ(deserializer.Deserialize(&code, &message), nullptr);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(message, c.message);
  }
}

TEST(JSONReaderTest, ErrorsCarryLineColumnAndDescription) {
  // 201 opening brackets go one level past kStackMaxDepth (200). The expected column 201 is the
  // position of the 201st bracket, where the reader refuses to go deeper.
  const std::string too_deep = std::string(201, '[') + std::string(201, ']');
  // clang-format off
  const ErrorCase cases[] = {
      {"Empty", "", kExt, "Line: 1, column: 1, Unexpected token."},
      {"OnlyBlanks", " \n  ", kExt, "Line: 2, column: 3, Unexpected token."},
      {"MissingComma", "[1 2]", kExt, "Line: 1, column: 4, Syntax error."},
      {"MissingColon", "{\r\n\"a\" 1}", kExt, "Line: 2, column: 5, Syntax error."},
      {"UnterminatedString", "[\"abc", kExt, "Line: 1, column: 6, Syntax error."},
      {"BadLiteral", "[tru]", kExt, "Line: 1, column: 2, Syntax error."},
      {"LoneMinus", "-", kExt, "Line: 1, column: 2, Syntax error."},
      {"LeadingZero", "01", kExt, "Line: 1, column: 2, Syntax error."},
      {"NoFractionDigits", "1.", kExt, "Line: 1, column: 3, Syntax error."},
      {"NoExponentDigits", "[1e+]", kExt, "Line: 1, column: 5, Syntax error."},
      {"UnclosedComment", "[1] /* open", kExt, "Line: 1, column: 12, Syntax error."},
      {"SlashAlone", "[1 / 2]", kExt, "Line: 1, column: 4, Syntax error."},
      {"BadEscape", "{\n  \"a\": \"\\q\"\n}", kExt,
       "Line: 2, column: 9, Invalid escape sequence."},
      {"ShortXEscape", "[\"\\x4\"]", kExt, "Line: 1, column: 3, Invalid escape sequence."},
      {"LoneSurrogate", "\"\\ud800\"", kExt, "Line: 1, column: 2, Invalid escape sequence."},
      {"VEscapeStrict", "[\"\\v\"]", JSON_PARSE_RFC,
       "Line: 1, column: 3, Invalid escape sequence."},
      {"XEscapeStrict", "[\"\\x41\"]", JSON_PARSE_RFC,
       "Line: 1, column: 3, Invalid escape sequence."},
      {"ControlCharStrict", "[\"a\tb\"]", JSON_PARSE_RFC,
       "Line: 1, column: 4, Syntax error."},
      {"CommentStrict", "[1] // note", JSON_PARSE_RFC,
       "Line: 1, column: 5, Unexpected data after root element."},
      {"CloseWhereValue", "[}", kExt, "Line: 1, column: 2, Unexpected token."},
      {"LeadingComma", "[,1]", kExt, "Line: 1, column: 2, Unexpected token."},
      {"OnlyComment", "// nothing", kExt, "Line: 1, column: 11, Unexpected token."},
      {"TrailingCommaList", "[1,\n 2,]", kExt,
       "Line: 2, column: 3, Trailing comma not allowed."},
      {"TrailingCommaDict", "{\"a\":1,}", kExt,
       "Line: 1, column: 7, Trailing comma not allowed."},
      {"TooDeep", too_deep, kExt, "Line: 1, column: 201, Too much nesting."},
      {"DataAfterRoot", "{} x", kExt,
       "Line: 1, column: 4, Unexpected data after root element."},
      // How a tag's text looks that runs into its own length field.
      {"TagWithoutTerminator", "{}\x17", kExt,
       "Line: 1, column: 3, Unexpected data after root element."},
      {"InvalidUtf8", "[\"a\xff\"]", kExt,
       "Line: 1, column: 4, Unsupported encoding. JSON must be UTF-8."},
      {"OverlongUtf8", "[\"\xc0\xaf\"]", kExt,
       "Line: 1, column: 3, Unsupported encoding. JSON must be UTF-8."},
      {"InvalidUtf8InComment", "[1] // \xff", kExt,
       "Line: 1, column: 8, Unsupported encoding. JSON must be UTF-8."},
      {"UnquotedKey", "{a:1}", kExt,
       "Line: 1, column: 2, Dictionary keys must be quoted."},
      {"HugeNumber", "[1e400]", kExt,
       "Line: 1, column: 2, Number cannot be represented."},
      {"ErrorAfterBom", "\xEF\xBB\xBF[1,]", kExt,
       "Line: 1, column: 3, Trailing comma not allowed."},
  };
  // clang-format on
  ExpectErrors(cases);
}

// A line ends at a line feed, a carriage return or the pair of both; a line
// feed before a carriage return is two line ends. The same document saved
// each way fails at the same line and column.
TEST(JSONReaderTest, EveryKindOfLineEndCountsOnce) {
  // clang-format off
  const ErrorCase cases[] = {
      {"LF", "{\n  \"a\": 1,\n}", kExt,
       "Line: 2, column: 9, Trailing comma not allowed."},
      {"CR", "{\r  \"a\": 1,\r}", kExt,
       "Line: 2, column: 9, Trailing comma not allowed."},
      {"CRLF", "{\r\n  \"a\": 1,\r\n}", kExt,
       "Line: 2, column: 9, Trailing comma not allowed."},
      {"Mixed", "{\n\r\r\n\r\n\n  \"a\": 1,}", kExt,
       "Line: 6, column: 9, Trailing comma not allowed."},
      {"CRAtTheEnd", "[1,\r", kExt, "Line: 2, column: 1, Unexpected token."},
      {"CRLFAtTheEnd", "[1,\r\n", kExt, "Line: 2, column: 1, Unexpected token."},
      {"InsideAString", "[\"a\rb\r\nc\", x]", kExt,
       "Line: 3, column: 5, Unexpected token."},
      {"InsideABlockComment", "[1, /* a\rb\r\nc */ x]", kExt,
       "Line: 3, column: 6, Unexpected token."},
      // A line comment ends at the line's end, whichever it is: what follows
      // on the next line is parsed.
      {"LineCommentEndsAtCR", "[1 // one\r, x]", kExt,
       "Line: 2, column: 3, Unexpected token."},
      {"LineCommentEndsAtCRLF", "[1 // one\r\n, x]", kExt,
       "Line: 2, column: 3, Unexpected token."},
  };
  // clang-format on
  ExpectErrors(cases);
}

TEST(JSONReaderTest, LineCommentsEndAtEveryKindOfLineEnd) {
  // Each document below is built three times, once with each line end, so every comment must stop
  // at whichever end follows it.
  for (const char* end : {"\n", "\r", "\r\n"}) {
    SCOPED_TRACE(::testing::PrintToString(end));
    const std::string e = end;
    // Comments appear before the root, after a member, after the last member and after the root.
    // Each one ends at the chosen line end; otherwise the following text would be swallowed or the
    // parse would fail.
    const auto value =
        JSONReader::Read("// settings" + e + "{\"a\": 1, // one" + e +
                             "\"b\": 2 // two" + e + "} // last" + e,
                         kExt);
    // A null here means some comment failed to end at this line end.
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->FindIntKey("a"), 1);
    EXPECT_EQ(value->FindIntKey("b"), 2);
  }
}

// Where a key belongs only a string will do: anything else there is an
// unquoted key, also the end of the text. Where a value belongs the same
// tokens stay unexpected, and a closing brace after a comma stays a trailing
// comma.
TEST(JSONReaderTest, AnythingButAStringWhereAKeyBelongs) {
  // clang-format off
  const ErrorCase cases[] = {
      {"SingleQuotes", "{'app_name':'app'}", kExt,
       "Line: 1, column: 2, Dictionary keys must be quoted."},
      {"BareWord", "{app_name: 1}", kExt,
       "Line: 1, column: 2, Dictionary keys must be quoted."},
      {"Number", "{1: 2}", kExt, "Line: 1, column: 2, Dictionary keys must be quoted."},
      {"NegativeNumber", "{-1: 2}", kExt,
       "Line: 1, column: 2, Dictionary keys must be quoted."},
      {"True", "{true: 1}", kExt, "Line: 1, column: 2, Dictionary keys must be quoted."},
      {"Null", "{null: 1}", kExt, "Line: 1, column: 2, Dictionary keys must be quoted."},
      {"Dictionary", "{{}: 1}", kExt, "Line: 1, column: 2, Dictionary keys must be quoted."},
      {"List", "{[]: 1}", kExt, "Line: 1, column: 2, Dictionary keys must be quoted."},
      {"ClosingBracket", "{]", kExt, "Line: 1, column: 2, Dictionary keys must be quoted."},
      {"Comma", "{,}", kExt, "Line: 1, column: 2, Dictionary keys must be quoted."},
      {"Colon", "{:1}", kExt, "Line: 1, column: 2, Dictionary keys must be quoted."},
      {"OtherByte", "{\xC3\xA9: 1}", kExt,
       "Line: 1, column: 2, Dictionary keys must be quoted."},
      {"EndOfText", "{", kExt, "Line: 1, column: 2, Dictionary keys must be quoted."},
      {"AfterBlanksAndComments", "{ /* id */\r  // name\r\n  'a': 1}", kExt,
       "Line: 3, column: 3, Dictionary keys must be quoted."},
      {"AfterAComma", "{\"a\": 1, b: 2}", kExt,
       "Line: 1, column: 10, Dictionary keys must be quoted."},
      {"SecondComma", "{\"a\": 1,, \"b\": 2}", kExt,
       "Line: 1, column: 9, Dictionary keys must be quoted."},
      {"EndAfterAComma", "{\"a\": 1,", kExt,
       "Line: 1, column: 9, Dictionary keys must be quoted."},
      {"Nested", "{\"a\": {'b': 1}}", kExt,
       "Line: 1, column: 8, Dictionary keys must be quoted."},
      {"StrictOptions", "{'a': 1}", JSON_PARSE_RFC,
       "Line: 1, column: 2, Dictionary keys must be quoted."},
      {"TrailingCommasAllowed", "{\"a\": 1, 'b': 2}", kExt | JSON_ALLOW_TRAILING_COMMAS,
       "Line: 1, column: 10, Dictionary keys must be quoted."},
      // Not where a key belongs.
      {"SingleQuotedValue", "{\"a\": 'app'}", kExt,
       "Line: 1, column: 7, Unexpected token."},
      {"MissingValue", "{\"a\": }", kExt, "Line: 1, column: 7, Unexpected token."},
      {"SingleQuotedElement", "['a']", kExt, "Line: 1, column: 2, Unexpected token."},
      {"ClosingBraceAfterAComma", "{\"a\": 1, }", kExt,
       "Line: 1, column: 8, Trailing comma not allowed."},
      {"ColonAfterAKey", "{\"a\" 'b'}", kExt, "Line: 1, column: 6, Syntax error."},
  };
  // clang-format on
  ExpectErrors(cases);

  // A block comment and a carriage return between the braces still give an empty dictionary. So
  // "only a string where a key belongs" applies only to a token that starts a key, not to blanks
  // or comments before the closing brace.
  const auto empty = JSONReader::Read("{ /* none */\r}", kExt);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->DictSize(), 0u);
}

// Both pointers are null, so neither the failing parse nor the successful one may write through
// them. The serializer checks each pointer before it writes.
TEST(JSONReaderTest, NullOutputPointersAreAllowed) {
  JSONStringValueDeserializer bad("[", kExt);
  EXPECT_EQ(bad.Deserialize(nullptr, nullptr), nullptr);
  JSONStringValueDeserializer good("[]", kExt);
  EXPECT_NE(good.Deserialize(nullptr, nullptr), nullptr);
}

// Exactly 200 levels is still accepted; together with the 201-level failure above, this pins the
// limit at 200.
TEST(JSONReaderTest, NestingLimitIsTwoHundred) {
  const std::string deepest = std::string(200, '[') + std::string(200, ']');
  EXPECT_NE(JSONReader::Read(deepest, kExt), nullptr);
}

// The expected value is stored as a double because GetDouble is compared for both integer and
// double results.
struct NumberCase {
  const char* json;
  Value::Type type;
  double value;
};

// Integers are whole numbers without fraction or exponent that fit 32 bits.
TEST(JSONReaderTest, IntegerRule) {
  // clang-format off
  const NumberCase cases[] = {
      {"0", Value::Type::INTEGER, 0},
      {"-0", Value::Type::INTEGER, 0},
      {"42", Value::Type::INTEGER, 42},
      {"2147483647", Value::Type::INTEGER, 2147483647.0},
      {"-2147483648", Value::Type::INTEGER, -2147483648.0},
      {"2147483648", Value::Type::DOUBLE, 2147483648.0},
      {"-2147483649", Value::Type::DOUBLE, -2147483649.0},
      {"12345678901234567890", Value::Type::DOUBLE, 12345678901234567890.0},
      {"1.5", Value::Type::DOUBLE, 1.5},
      {"1.0", Value::Type::DOUBLE, 1.0},
      {"1e3", Value::Type::DOUBLE, 1000},
      {"-2.5E-1", Value::Type::DOUBLE, -0.25},
      {"1e-400", Value::Type::DOUBLE, 0},
  };
  // clang-format on
  for (const NumberCase& c : cases) {
    // The case's own JSON text labels any failure.
    SCOPED_TRACE(c.json);
    const auto value = JSONReader::Read(c.json, kExt);
    ASSERT_NE(value, nullptr);
    // The type shows the integer rule: a value that fits in 32 bits and has no fraction or
    // exponent is INTEGER. For example, 2147483647 is INTEGER, but 2147483648 is one past
    // INT32_MAX and becomes DOUBLE.
    EXPECT_EQ(value->type(), c.type);
    // GetDouble is expected to give the number for INTEGER values too, so one expected value
    // serves both types.
    EXPECT_EQ(value->GetDouble(), c.value);
    if (c.type == Value::Type::INTEGER) {
      // Only INTEGER cases check GetInt. The cast is exact here because every INTEGER case fits in
      // an int.
      EXPECT_EQ(value->GetInt(), static_cast<int>(c.value));
    }
  }
}

// A string document that must parse: the options needed and the exact bytes the string value must
// hold.
struct StringCase {
  const char* name;
  std::string json;
  int options;
  std::string text;
};

TEST(JSONReaderTest, StringsEscapesAndExtensions) {
  // clang-format off
  const StringCase cases[] = {
      {"Plain", R"("abc")", JSON_PARSE_RFC, "abc"},
      {"StandardEscapes", R"("\"\\\/\b\f\n\r\t")", JSON_PARSE_RFC,
       "\"\\/\b\f\n\r\t"},
      {"UnicodeEscape", R"("\u00e9")", JSON_PARSE_RFC, "\xC3\xA9"},
      {"SurrogatePair", R"("\ud83d\ude00")", JSON_PARSE_RFC, "\xF0\x9F\x98\x80"},
      {"EscapedNul", R"("a\u0000b")", JSON_PARSE_RFC, std::string("a\0b", 3)},
      {"VEscape", R"("a\vb")", kExt, "a\vb"},
      {"XEscapeAscii", R"("\x41\x7a")", kExt, "Az"},
      {"XEscapeLatin1", R"("\xe9")", kExt, "\xC3\xA9"},
      {"RawControlChars", "\"a\tb\nc\x01\"", kExt, "a\tb\nc\x01"},
      {"Utf8Passes", "\"\xE5\x90\xAF\xE5\x8A\xA8\"", JSON_PARSE_RFC,
       "\xE5\x90\xAF\xE5\x8A\xA8"},
      {"InvalidReplaced", "\"a\xff\"", JSON_REPLACE_INVALID_CHARACTERS,
       "a\xEF\xBF\xBD"},
      {"LoneSurrogateReplaced", R"("\udc00")", JSON_REPLACE_INVALID_CHARACTERS,
       "\xEF\xBF\xBD"},
  };
  // clang-format on
  for (const StringCase& c : cases) {
    // The case name labels any failure in this loop.
    SCOPED_TRACE(c.name);
    const auto value = JSONReader::Read(c.json, c.options);
    ASSERT_NE(value, nullptr);
    ASSERT_TRUE(value->is_string());
    // The bytes are compared exactly. This shows that escapes are decoded to UTF-8 and that an
    // escaped NUL stays inside the string instead of ending it.
    EXPECT_EQ(value->GetString(), c.text);
  }
}

TEST(JSONReaderTest, CommentsBomAndTrailingCommaOption) {
  // A document with a prefix before a line comment, block comments between tokens and a trailing
  // line comment without a final line end. It parses with the extension flags alone.
  const auto commented = JSONReader::Read(
      "\xEF\xBB\xBF// settings\n{ /* id */ \"a\": 1, // one\n \"b\": [true, "
      "null] /* end */ }\n// done",
      kExt);
  ASSERT_NE(commented, nullptr);
  EXPECT_EQ(commented->FindIntKey("a"), 1);
  const Value* b = commented->Find("b");
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(b->is_list());
  ASSERT_EQ(b->GetList().size(), 2u);
  EXPECT_TRUE(b->GetList()[0].GetBool());
  // JSON null comes back as a value that reports is_none, not as a missing element.
  EXPECT_TRUE(b->GetList()[1].is_none());

  // With the option, a trailing comma is accepted both inside the nested list and in the outer
  // dictionary. The comma adds no element, so the list has 2 entries, not 3.
  const auto trailing =
      JSONReader::Read("{\"a\":[1,2,],}", kExt | JSON_ALLOW_TRAILING_COMMAS);
  ASSERT_NE(trailing, nullptr);
  EXPECT_EQ(trailing->Find("a")->GetList().size(), 2u);
}

TEST(ValueTest, LookupsCountOtherTypesAsMissing) {
  // The key "i" appears twice, so 8 pairs give 7 keys.
  const auto root = JSONReader::Read(
      R"({"i":7,"d":1.5,"s":"x","b":false,"n":null,"o":{},"l":[],"i":8})",
      JSON_PARSE_RFC);
  ASSERT_NE(root, nullptr);
  ASSERT_TRUE(root->is_dict());
  EXPECT_EQ(root->DictSize(), 7u);
  // The later pair ("i":8) replaces the earlier one (7).
  EXPECT_EQ(root->FindIntKey("i"), 8);  // the last duplicate wins
  // The typed lookups treat a key of another type as absent. A double, a string, a bool and a null
  // all yield nullopt from FindIntKey, even 1.5, which has a whole part.
  EXPECT_EQ(root->FindIntKey("d"), std::nullopt);
  EXPECT_EQ(root->FindIntKey("s"), std::nullopt);
  EXPECT_EQ(root->FindIntKey("b"), std::nullopt);
  EXPECT_EQ(root->FindIntKey("n"), std::nullopt);
  EXPECT_EQ(root->FindBoolKey("b"), false);
  EXPECT_EQ(root->FindBoolKey("i"), std::nullopt);
  ASSERT_NE(root->FindStringKey("s"), nullptr);
  EXPECT_EQ(*root->FindStringKey("s"), "x");
  // FindStringKey signals absence with a null pointer, both for the wrong type ("o" is a
  // dictionary) and for a missing key.
  EXPECT_EQ(root->FindStringKey("o"), nullptr);
  EXPECT_EQ(root->FindStringKey("missing"), nullptr);
  ASSERT_NE(root->Find("n"), nullptr);
  EXPECT_TRUE(root->Find("n")->is_none());
  EXPECT_TRUE(root->Find("o")->is_dict());
  EXPECT_TRUE(root->Find("l")->is_list());

  // The Read result is dereferenced without a check; the input is valid RFC JSON, so it is not
  // null.
  const Value list = *JSONReader::Read(R"(["i"])", JSON_PARSE_RFC);
  // Key lookups on a list find nothing, even though the list holds the string "i".
  EXPECT_EQ(list.Find("i"), nullptr);
  EXPECT_EQ(list.FindIntKey("i"), std::nullopt);
  EXPECT_EQ(list.FindStringKey("i"), nullptr);
  // GetString on a non-string value gives an empty string rather than failing.
  EXPECT_EQ(Value(3).GetString(), "");
}

// Reads a file through the file deserializer, always with the extension flags. Each test writes
// its files into dir_, a temporary directory.
class JSONFileTest : public ::testing::Test {
 protected:
  std::unique_ptr<Value> Read(const FilePath& path, int* code,
                              std::string* message) {
    JSONFileValueDeserializer deserializer(path, kExt);
    return deserializer.Deserialize(code, message);
  }
  testing_util::ScopedTempDir dir_;
};

TEST_F(JSONFileTest, ReadsAndParses) {
  // Only the reader is tested: no launcher installation around the file.
  const FilePath path = dir_.path().Append(L"launcher_config.json");
  ASSERT_TRUE(testing_util::WriteStringToFile(
      path, "\xEF\xBB\xBF{\"app_name\": \"app\" // name\n}"));
  int code = 0;
  std::string message;
  const auto value = Read(path, &code, &message);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(*value->FindStringKey("app_name"), "app");
  // On success the code and message stay at their starting values.
  EXPECT_EQ(code, 0);
  EXPECT_EQ(message, "");
}

TEST_F(JSONFileTest, ReadFailuresAndParseFailures) {
  // These paths cover each way a read can fail before parsing: a missing file, a missing parent
  // folder, a folder with a file name, and a file another handle holds.
  const FilePath missing = dir_.path().Append(L"missing.json");
  const FilePath no_folder = dir_.path().Append(L"none").Append(L"x.json");
  const FilePath folder = dir_.path().Append(L"folder.json");
  // A directory named like a JSON file. Opening it as a file is expected to report access denied
  // (1000), not a missing file.
  ASSERT_TRUE(::CreateDirectoryW(folder.value().c_str(), nullptr));
  const FilePath empty = dir_.path().Append(L"empty.json");
  ASSERT_TRUE(testing_util::WriteStringToFile(empty, ""));
  const FilePath trailing = dir_.path().Append(L"trailing.json");
  ASSERT_TRUE(testing_util::WriteStringToFile(trailing, "{\"a\":1,\n}"));
  const FilePath locked = dir_.path().Append(L"locked.json");
  ASSERT_TRUE(testing_util::WriteStringToFile(locked, "{}"));
  // Share mode 0 refuses every other open of the file while this handle lives. The handle stays
  // open until the end of the test, so the deserializer sees the file locked (1002).
  const win::ScopedHandle exclusive(::CreateFileW(locked.value().c_str(),
                                                  GENERIC_READ, 0, nullptr,
                                                  OPEN_EXISTING, 0, nullptr));
  // An invalid handle would leave nothing locked, and the "OpenedExclusively" case would then read
  // "{}" and succeed.
  ASSERT_TRUE(exclusive.is_valid());

  // clang-format off
  const struct {
    const char* name;
    FilePath path;
    int code;
    std::string message;
  } cases[] = {
      {"Missing", missing, 1003, "File doesn't exist."},
      {"MissingFolder", no_folder, 1003, "File doesn't exist."},
      {"Folder", folder, 1000, "Access denied."},
      {"OpenedExclusively", locked, 1002, "File locked."},
      {"Empty", empty, 1, "Line: 1, column: 1, Unexpected token."},
      {"TrailingComma", trailing, 1,
       "Line: 1, column: 7, Trailing comma not allowed."},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int code = 0;
    std::string message;
    EXPECT_EQ(Read(c.path, &code, &message), nullptr);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(message, c.message);
  }
}

// Files of gigabytes, zeros (holes) but for their ends, read in one
// allocation of their size.
TEST_F(JSONFileTest, LargeFiles) {
  // 2^30 + 1 = 1,073,741,825 bytes, one byte over one GiB.
  constexpr uint64_t kOneGiBAndOneByte = (1ull << 30) + 1;
  // clang-format off
  const struct {
    const char* name;
    std::string head;
    uint64_t size;
    std::string tail;
    // A code of 0 means the file must parse and the message must stay empty.
    int code;  // 0: parsed
    std::string message;
  } cases[] = {
      // A buffer grown by doubling asked for more than the allocator serves
      // from here on.
      {"ZerosAreNoJson", "", kOneGiBAndOneByte, "", 1,
       "Line: 1, column: 1, Unexpected token."},
      {"ZerosInAComment", "{\"app_name\": \"app\"} /*", kOneGiBAndOneByte,
       "*/", 0, ""},
      // Beyond what the parser takes: refused without reading.
      {"OverTheParsersLimit", "{}", 1ull << 31, "", 1,
       "Line: 1, column: 1, Input string is too large (>2GB)."},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FilePath path = dir_.path().Append(L"large.json");
    // The same path is reused for each case, so each call writes the file for its own case.
    ASSERT_TRUE(testing_util::WriteSparseFile(path, c.head, c.size, c.tail));
    int code = 0;
    std::string message;
    const auto value = Read(path, &code, &message);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(message, c.message);
    // A value must be present exactly when the case expects success.
    ASSERT_EQ(value != nullptr, c.code == 0);
    if (value) {
      EXPECT_EQ(*value->FindStringKey("app_name"), "app");
    }
  }
}

// Run by tests/address_space_limit_test.sh with the process's address space
// limited below 2 GiB: a file within the parser's limit whose memory cannot
// be had reads like an unreadable file instead of ending the process.
TEST_F(JSONFileTest, NoMemoryForTheFileIsUnreadable) {
  // The test needs a process whose address space is limited; without the environment variable it
  // is skipped rather than failing.
  if (testing_util::GetEnv(L"STOVREL_ADDRESS_SPACE_LIMITED").empty())
    GTEST_SKIP() << "needs tests/address_space_limit_test.sh";
  const FilePath path = dir_.path().Append(L"large.json");
  // (2^31) - 1 = 2,147,483,647 bytes is exactly kMaxInputSize, so the size check passes. Failure
  // can only come from allocating the buffer.
  ASSERT_TRUE(testing_util::WriteSparseFile(path, "{}", (1ull << 31) - 1, ""));
  int code = 0;
  std::string message;
  EXPECT_EQ(Read(path, &code, &message), nullptr);
  // Allocation failure is reported with the unreadable-file code 1001, not with the parse error
  // code.
  EXPECT_EQ(code, 1001);
  EXPECT_EQ(message, "Can't read file.");
}

}  // namespace
}  // namespace base
