// The launch constants as the real launcher logs them: a tagged copy of
// stovrel_launcher.exe run with "--enable_log".
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "testing/helpers/test_installation.h"
#include "testing/helpers/test_util.h"

namespace {

using testing_util::ScopedTempDir;
using testing_util::TestInstallation;

struct LogLine {
  std::string severity;
  std::string file;
  std::string message;
};

// Runs a copy of the launcher (stamped with tag unless it is null) for an
// application named after the test and the case's number, and returns the
// lines of its log file.
std::vector<LogLine> RunLauncher(const char* tag, int case_number) {
  ScopedTempDir dir;
  // A complete installation, so that no error dialog waits for a user; the
  // application name is the test's own, as parallel launchers of one name
  // exclude each other.
  TestInstallation install(dir.path(),
                           testing_util::AppNameForTest(L"app_", case_number));
  EXPECT_TRUE(install.AddLauncher(testing_util::LauncherBuild::kQuiet, tag));
  EXPECT_TRUE(install.WriteConfig({.cur_path = L"1"}));
  EXPECT_TRUE(install.AddMain(L"1"));
  const base::FilePath& launcher = install.launcher();
  const auto result = testing_util::RunProcess(
      {.command_line = L"\"" + launcher.value() + L"\" --enable_log",
       .working_dir = dir.path()});
  EXPECT_TRUE(result.started);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0u);
  std::string text;
  EXPECT_TRUE(testing_util::ReadFileToString(
      dir.path().Append(L"stovrel_launcher.log"), &text));
  std::vector<LogLine> lines;
  const std::regex line_format(
      R"(\[\d{4}/\d{6}\.\d{3}:([A-Z]+):([a-z_]+\.cc)\(\d+\)\] ([^\n]*)\n)");
  for (std::sregex_iterator it(text.begin(), text.end(), line_format), end;
       it != end; ++it) {
    lines.push_back({(*it)[1], (*it)[2], (*it)[3]});
  }
  return lines;
}

// The messages that one source file logged, checked to be errors.
std::vector<std::string> MessagesFrom(const std::vector<LogLine>& lines,
                                      const std::string& file) {
  std::vector<std::string> messages;
  for (const LogLine& line : lines) {
    if (line.file != file) continue;
    EXPECT_EQ(line.severity, "ERROR") << line.message;
    messages.push_back(line.message);
  }
  return messages;
}

const std::vector<std::string> kAllMissing = {
    "Launcher pe parser cant find int key: app_id",
    "Launcher pe parser cant find str key: aumid",
    "Launcher pe parser cant find bool key: report_crash",
    "Launcher pe parser cant find int key: reg_uninst_rootkey",
    "Launcher pe parser cant find str key: reg_uninst_subkey",
    "Launcher pe parser cant find int key: crash_reporter_app_id",
    "Launcher pe parser cant find str key: crash_reporter_app_name",
    "Launcher pe parser cant find bool key: oversea",
    "Launcher pe parser cant find str key: download_page",
    "Launcher pe parser cant find str key: msg_title",
    "Launcher pe parser cant find str key: msg_btn_ok",
    "Launcher pe parser cant find str key: msg_btn_cancel",
    "Launcher pe parser cant find str key: msg_error_hint",
    "Launcher pe parser cant find str key: msg_download_hint",
};

// A complete tag, which the launcher reads without a line of its own.
constexpr char kCompleteTag[] =
    R"({"app_id": 9, "aumid": "Stovrel.App", "report_crash": false,
        "reg_uninst_rootkey": 0, "reg_uninst_subkey": "Software\\X",
        "crash_reporter_app_id": 1, "crash_reporter_app_name": "c",
        "oversea": false, "download_page": "https://example.test",
        "msg_title": "T", "msg_btn_ok": "O", "msg_btn_cancel": "C",
        "msg_error_hint": "E", "msg_download_hint": "D"})";

// kAllMissing without the line of key.
std::vector<std::string> AllMissingBut(const std::string& key) {
  std::vector<std::string> lines;
  for (const std::string& line : kAllMissing) {
    if (line.substr(line.rfind(' ') + 1) != key) lines.push_back(line);
  }
  return lines;
}

// The error lines of the constants and of the tag reader for each kind of
// tag. The reader's line gives the tag's whole length: the prefix (17), the
// text, its NUL and the length field (4).
TEST(LauncherConstantsTest, LinesOfEachKindOfTag) {
  // clang-format off
  const struct {
    const char* name;
    const char* tag;  // null: none
    std::vector<std::string> constants_lines;
    // Null: at least one line of whatever text (the built file's own tail
    // decides which of the reader's lines come first; a tag is never found).
    const char* tag_reader_line;
  } cases[] = {
      {"no tag: the defaults", nullptr,
       {"Get pe tag failed, init by default constants!"}, nullptr},
      {"empty object: every key in order", "{}", kAllMissing,
       "pe tag whole length is24"},
      {"only oversea: the other thirteen", "{\"oversea\": true}",
       AllMissingBut("oversea"), "pe tag whole length is39"},
      // A comment between the last comma and the brace still leaves it
      // trailing.
      {"broken JSON: its error, then the defaults",
       "{\n  \"app_id\": 3,\n  // last\n}",
       {"Pe tag info deserialize error code: 1, msg: Line: 2, column: 14, "
        "Trailing comma not allowed.",
        "Parse pe tag info failed, init by default constants!"},
       "pe tag whole length is50"},
      {"complete: only its length", kCompleteTag, {},
       "pe tag whole length is411"},
  };
  // clang-format on
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = RunLauncher(c.tag, ++number);
    EXPECT_EQ(MessagesFrom(lines, "launcher_constants.cc"), c.constants_lines);
    const auto tag_reader = MessagesFrom(lines, "pe_tag_helper.cc");
    if (c.tag_reader_line) {
      EXPECT_EQ(tag_reader, std::vector<std::string>{c.tag_reader_line});
    } else {
      EXPECT_FALSE(tag_reader.empty());
    }
  }
}

}  // namespace
