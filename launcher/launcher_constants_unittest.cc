// The launch constants: the key readers in process, and InitLaunchConstants
// through stamped copies of a small program that prints what it produced.
#include "launcher/launcher_constants.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/json/json_reader.h"
#include "base/values.h"
#include "testing/helpers/log_capture.h"
#include "testing/helpers/tag_stamper.h"
#include "testing/helpers/test_util.h"
#include "testing/hosts/launch_constants_dump.h"

namespace {

using launcher_constants::LaunchConstants;
using testing_util::LogFormat;
using testing_util::ScopedLogCapture;
using testing_util::ScopedTempDir;
using testing_util::TagLayout;

// ReadIntKey takes only JSON integers that fit int32: a double, an exponent form, a value past the
// int32 range, a numeric string, a boolean and null all leave the preset value and log a line. The
// string reader accepts any string, the empty one included. The bool reader takes only true and
// false.
TEST(LaunchConstantsKeyReaderTest, StoresOnlyMembersOfTheMatchingType) {
  const auto root = base::JSONReader::Read(
      R"({"int": 7, "neg": -1, "double": 1.5, "exp": 1e3, "big": 2147483648,
          "str": "x", "num_str": "7", "empty": "", "yes": true, "one": 1,
          "nothing": null, "obj": {}, "list": [1]})",
      base::JSON_PARSE_CHROMIUM_EXTENSIONS);
  ASSERT_NE(root, nullptr);

  // Lines are captured as file name plus message, which is why the expected lines below carry the
  // "launcher_constants.cc: " prefix.
  ScopedLogCapture capture(LogFormat::kFileAndMessage);
  struct IntCase {
    const char* key;
    int32_t expected;
  };
  for (const IntCase& c :
       {IntCase{"int", 7}, IntCase{"neg", -1}, IntCase{"double", 42},
        IntCase{"exp", 42}, IntCase{"big", 42}, IntCase{"num_str", 42},
        IntCase{"yes", 42}, IntCase{"nothing", 42}, IntCase{"missing", 42}}) {
    // 42 marks an untouched value: every case that expects 42 must have been rejected by the
    // reader.
    int32_t value = 42;
    launcher_constants::ReadIntKey(*root, c.key, &value);
    EXPECT_EQ(value, c.expected) << c.key;
  }
  struct StringCase {
    const char* key;
    std::string expected;
  };
  for (const StringCase& c :
       {StringCase{"str", "x"}, StringCase{"empty", ""},
        StringCase{"int", "kept"}, StringCase{"obj", "kept"},
        StringCase{"list", "kept"}, StringCase{"nothing", "kept"}}) {
    std::string value = "kept";
    launcher_constants::ReadStringKey(*root, c.key, &value);
    EXPECT_EQ(value, c.expected) << c.key;
  }
  struct BoolCase {
    const char* key;
    bool initial;
    bool expected;
  };
  // The logged lines below show that "one" and "str" were both rejected, even where the value
  // alone could not tell.
  for (const BoolCase& c :
       {BoolCase{"yes", false, true}, BoolCase{"one", false, false},
        BoolCase{"str", true, true}}) {
    bool value = c.initial;
    launcher_constants::ReadBoolKey(*root, c.key, &value);
    EXPECT_EQ(value, c.expected) << c.key;
  }
  // A root that is no object has no members.
  const base::Value list(base::Value::Type::LIST);
  int32_t untouched = 5;
  launcher_constants::ReadIntKey(list, "int", &untouched);
  EXPECT_EQ(untouched, 5);

  const std::string at = "launcher_constants.cc: Launcher pe parser cant find ";
  // The order follows the calls: the int, string and bool cases in turn, then the list root, whose
  // read logs last. Keys that were accepted log nothing.
  EXPECT_EQ(
      capture.lines(),
      (std::vector<std::string>{
          at + "int key: double", at + "int key: exp", at + "int key: big",
          at + "int key: num_str", at + "int key: yes", at + "int key: nothing",
          at + "int key: missing", at + "str key: int", at + "str key: obj",
          at + "str key: list", at + "str key: nothing", at + "bool key: one",
          at + "bool key: str", at + "int key: int"}));
}

// The fourteen keys in the order they are read, with their readers' lines.
// clang-format off
const std::vector<std::pair<std::string, std::string>> kKeyLines = {
    {"app_id", "Launcher pe parser cant find int key: app_id"},
    {"aumid", "Launcher pe parser cant find str key: aumid"},
    {"report_crash", "Launcher pe parser cant find bool key: report_crash"},
    {"reg_uninst_rootkey",
     "Launcher pe parser cant find int key: reg_uninst_rootkey"},
    {"reg_uninst_subkey",
     "Launcher pe parser cant find str key: reg_uninst_subkey"},
    {"crash_reporter_app_id",
     "Launcher pe parser cant find int key: crash_reporter_app_id"},
    {"crash_reporter_app_name",
     "Launcher pe parser cant find str key: crash_reporter_app_name"},
    {"oversea", "Launcher pe parser cant find bool key: oversea"},
    {"download_page", "Launcher pe parser cant find str key: download_page"},
    {"msg_title", "Launcher pe parser cant find str key: msg_title"},
    {"msg_btn_ok", "Launcher pe parser cant find str key: msg_btn_ok"},
    {"msg_btn_cancel", "Launcher pe parser cant find str key: msg_btn_cancel"},
    {"msg_error_hint", "Launcher pe parser cant find str key: msg_error_hint"},
    {"msg_download_hint",
     "Launcher pe parser cant find str key: msg_download_hint"},
};
// clang-format on

// The missing-key lines of every key but those given.
std::vector<std::string> MissingKeyLines(const std::set<std::string>& present) {
  std::vector<std::string> lines;
  // Keeps the order of kKeyLines, which is ReadFromTag's read order, so the result compares line
  // for line. Example: {"oversea"} gives the thirteen other lines.
  for (const auto& [key, line] : kKeyLines) {
    if (!present.count(key)) lines.push_back(line);
  }
  return lines;
}

// Repeats what SetDerivedConstants computes for the given oversea; these literals have to follow
// the constants in launcher_constants.cc.
LaunchConstants WithEventValues(LaunchConstants c, bool oversea) {
  c.qmr_app_id = oversea ? 423531 : 430651;
  c.qmr_host = oversea ? STOVREL_QMR_HOST_OVERSEAS : STOVREL_QMR_HOST_DOMESTIC;
  c.qmr_app_name = "stovrel_project_launcher";
  c.qmr_app_version = "1.0.0";
  return c;
}

// Nothing read: every field as the process starts.
LaunchConstants StartValues(bool oversea = false) {
  return WithEventValues(LaunchConstants(), oversea);
}

// Mirrors SetDefaultLaunchConstants: only the two ids and four message strings differ from a
// default-built LaunchConstants. The defaults set oversea to false, so the domestic event values
// apply.
LaunchConstants Defaults() {
  LaunchConstants c;
  c.app_id = -1;
  c.crash_reporter_app_id = -1;
  c.msg_title = L"Error";
  c.msg_btn_ok = L"Ok";
  c.msg_btn_cancel = L"Cancel";
  c.msg_error_hint = L"Error: ";
  return WithEventValues(c, false);
}

// Parses only with JSON_PARSE_CHROMIUM_EXTENSIONS: the tag has both comment styles, \x and \v
// escapes and a literal tab. ReadFromTag ignores the extra clsid key.
const char kFullTag[] = R"({
  // build settings
  "app_id": 1234, "aumid": "Stovrel.App.\u00e9", "report_crash": true,
  "reg_uninst_rootkey": -1, "reg_uninst_subkey": "Software\\Stovrel",
  "crash_reporter_app_id": 77, "crash_reporter_app_name": "stovrel_crash",
  "oversea": true, /* event host */ "download_page": "https://example.test/dl",
  "msg_title": "\u542f\u52a8\u5668", "msg_btn_ok": "\x4fK", "msg_btn_cancel": "No",
  "msg_error_hint": "Fehler:	", "msg_download_hint": "line\vtwo",
  "clsid": "{11111111-2222-3333-4444-555555555555}"
})";

LaunchConstants FullValues() {
  LaunchConstants c;
  c.app_id = 1234;
  c.aumid = L"Stovrel.App.\u00e9";
  c.report_crash = true;
  c.reg_uninst_rootkey = -1;
  c.reg_uninst_subkey = L"Software\\Stovrel";
  c.crash_reporter_app_id = 77;
  c.crash_reporter_app_name = "stovrel_crash";
  c.download_page = "https://example.test/dl";
  c.msg_title = L"\u542f\u52a8\u5668";
  c.msg_btn_ok = L"OK";
  c.msg_btn_cancel = L"No";
  c.msg_error_hint = L"Fehler:\t";
  c.msg_download_hint = L"line\vtwo";
  return WithEventValues(c, true);
}

// One run of the host program: the tag and its layout in the copy, and the dump, codes and logged
// lines it must produce.
struct HostCase {
  const char* name = "";
  std::string tag;
  bool stamp = false;  // false: the program as built, without a tag
  TagLayout layout;
  LaunchConstants expected;
  std::vector<int32_t> codes;
  std::vector<std::string> lines;  // lines logged from launcher_constants.cc
};

const char kNoTagLine[] = "Get pe tag failed, init by default constants!";
const char kBadTagLine[] =
    "Parse pe tag info failed, init by default constants!";

std::vector<HostCase> HostCases() {
  // The layouts give different outcomes: a length beyond the file, or zero, ends in the no-tag
  // path (1100). A missing NUL terminator leaves trailing data that fails to parse (1200). Nine
  // NULs still read normally.
  const TagLayout plain;
  TagLayout no_terminator;
  no_terminator.nul_count = 0;
  TagLayout too_long;
  too_long.length_override = 0x7fffffff;
  TagLayout zero_length;
  zero_length.length_override = 0;
  TagLayout extra_nuls;
  extra_nuls.nul_count = 9;
  // For the WrongTypes case only aumid has the right type, so every other key logs its missing
  // line.
  std::vector<std::string> app_id_type_lines = MissingKeyLines({"aumid"});
  // Read failures and parse failures expect Defaults(). Any tag that parses, even {} or a list,
  // expects StartValues(), because ReadFromTag never applies defaults.
  return {
      {"NoTag", "", false, plain, Defaults(), {1100}, {kNoTagLine}},
      {"EmptyText", "", true, plain, Defaults(), {1100}, {kNoTagLine}},
      {"LengthBeyondFile",
       "{}",
       true,
       too_long,
       Defaults(),
       {1100},
       {kNoTagLine}},
      {"ZeroLength", "{}", true, zero_length, Defaults(), {1100}, {kNoTagLine}},
      {"EmptyObject",
       "{}",
       true,
       plain,
       StartValues(),
       {},
       MissingKeyLines({})},
      {"OverseaOnly",
       R"({"oversea": true})",
       true,
       extra_nuls,
       StartValues(true),
       {},
       MissingKeyLines({"oversea"})},
      {"ElevationKeysOnly",
       R"({"clsid": "{11111111-2222-3333-4444-555555555555}", "iid": "x",
           "oversea": false})",
       true,
       plain,
       StartValues(),
       {},
       MissingKeyLines({"oversea"})},
      {"EveryKey", kFullTag, true, plain, FullValues(), {}, {}},
      // Wrong types and null read as missing; the field keeps its start value.
      {"WrongTypes",
       R"({"app_id": 1.5, "report_crash": 1, "reg_uninst_rootkey": "1",
           "crash_reporter_app_id": 2147483648, "oversea": null,
           "msg_title": 5, "msg_btn_ok": ["Ok"], "aumid": "a"})",
       true,
       plain,
       [] {
         // Every wrong-typed key keeps its start value; only aumid is stored.
         LaunchConstants c = StartValues();
         c.aumid = L"a";
         return c;
       }(),
       {},
       app_id_type_lines},
      {"IntegerInStringAndExponent",
       R"({"app_id": "7", "crash_reporter_app_id": 1e3})",
       true,
       plain,
       StartValues(),
       {},
       MissingKeyLines({})},
      {"RootIsList",
       "[1, 2]",
       true,
       plain,
       StartValues(),
       {},
       MissingKeyLines({})},
      {"TrailingComma",
       R"({"app_id": 1,})",
       true,
       plain,
       Defaults(),
       {1200},
       {"Pe tag info deserialize error code: 1, msg: Line: 1, column: 13, "
        "Trailing comma not allowed.",
        kBadTagLine}},
      {"NoTerminator",
       "{}",
       true,
       no_terminator,
       Defaults(),
       {1200},
       {"Pe tag info deserialize error code: 1, msg: Line: 1, column: 3, "
        "Unexpected data after root element.",
        kBadTagLine}},
      {"InvalidUtf8",
       "{\"aumid\": \"\xC3\x28\"}",
       true,
       plain,
       Defaults(),
       {1200},
       {"Pe tag info deserialize error code: 1, msg: Line: 1, column: 12, "
        "Unsupported encoding. JSON must be UTF-8.",
        kBadTagLine}},
      {"NotJson",
       "oversea=true",
       true,
       plain,
       Defaults(),
       {1200},
       {"Pe tag info deserialize error code: 1, msg: Line: 1, column: 1, "
        "Unexpected token.",
        kBadTagLine}},
  };
}

// The host's output split three ways: dump holds the non-log lines, lines holds only
// launcher_constants.cc ERROR lines without their prefix, and all_lines holds every log line
// without "log=".
struct HostOutput {
  std::string dump;                // the values, as DumpLaunchConstants
  std::vector<std::string> lines;  // launcher_constants.cc lines
  std::vector<std::string> all_lines;
};

// Copies the host into dir (stamped when asked), runs it and reads back
// what it wrote.
bool RunHost(const base::FilePath& dir, const HostCase& c, HostOutput* out) {
  // Each case stamps its own copy in its own directory, so the built host stays unchanged.
  const base::FilePath host = dir.Append(L"launch_constants_host.exe");
  const base::FilePath source =
      testing_util::BinDir().Append(L"launch_constants_host.exe");
  // Unstamped cases, such as NoTag, copy the built host as it is.
  if (c.stamp ? !testing_util::CopyAndStampTag(source, host, c.tag, c.layout)
              : !testing_util::CopyFileTo(source, host)) {
    ADD_FAILURE() << "copy failed: " << ::GetLastError();
    return false;
  }
  const base::FilePath result = dir.Append(L"host_out.txt");
  // Beyond MAX_PATH a program starts only by its extended-length name.
  const std::wstring program =
      host.value().size() < MAX_PATH ? host.value() : L"\\\\?\\" + host.value();
  // The host takes the output file as its only argument and must exit with 0.
  const auto run = testing_util::RunProcess(
      {.command_line = L"\"" + program + L"\" \"" + result.value() + L"\"",
       .working_dir = dir});
  if (!run.started || run.exit_code != 0) {
    ADD_FAILURE() << "run failed: " << run.start_error << " " << run.exit_code;
    return false;
  }
  std::string text;
  if (!testing_util::ReadFileToString(result, &text)) {
    ADD_FAILURE() << "no output";
    return false;
  }
  std::istringstream stream(text);
  std::string line;
  const std::string ours = "log=launcher_constants.cc E: ";
  while (std::getline(stream, line)) {
    // Non-log lines keep their newlines so the dump compares to DumpLaunchConstants' text exactly.
    if (line.rfind("log=", 0) != 0) {
      out->dump += line + "\n";
      continue;
    }
    out->all_lines.push_back(line.substr(4));
    if (line.rfind(ours, 0) == 0)
      out->lines.push_back(line.substr(ours.size()));
  }
  return true;
}

TEST(LaunchConstantsTest, InitFromStampedExecutable) {
  for (const HostCase& c : HostCases()) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    HostOutput output;
    // An ASSERT inside the loop ends the whole test at the first case whose host fails to run.
    ASSERT_TRUE(RunHost(dir.path(), c, &output));
    EXPECT_EQ(output.dump,
              testing_util::DumpLaunchConstants(c.expected, c.codes));
    EXPECT_EQ(output.lines, c.lines);
  }
}

// The tag reader's lines come first, then the constants' own.
TEST(LaunchConstantsTest, TagLinesPrecedeConstantsLines) {
  ScopedTempDir dir;
  HostOutput output;
  HostCase c;
  c.tag = "{\"oversea\":true}";
  c.stamp = true;
  ASSERT_TRUE(RunHost(dir.path(), c, &output));
  ASSERT_FALSE(output.all_lines.empty());
  EXPECT_EQ(output.all_lines.front(),
            "pe_tag_helper.cc E: pe tag whole length is38");
  // 14 is the one pe_tag_helper line plus the thirteen missing-key lines, one for every key but
  // oversea.
  EXPECT_EQ(output.all_lines.size(), 14u);
}

}  // namespace
