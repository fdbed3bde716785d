// The launcher's log file: only with "enable_log", beside the executable,
// appended to on every run, one formatted line per message.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "base/win/scoped_handle.h"
#include "testing/helpers/test_installation.h"
#include "testing/helpers/test_util.h"

namespace {

using testing_util::AppNameForTest;
using testing_util::ReadFileToString;
using testing_util::RunProcess;
using testing_util::ScopedTempDir;
using testing_util::TestInstallation;
using testing_util::WriteStringToFile;

class LauncherLoggingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A complete installation, so that no error dialog waits for a user. The
    // name is the test's own: parallel launchers must not exclude each other.
    TestInstallation install(dir_.path(), AppNameForTest(L"app_", 1));
    ASSERT_TRUE(install.AddLauncher());
    ASSERT_TRUE(install.WriteConfig({.cur_path = L"1"}));
    ASSERT_TRUE(install.AddMain(L"1"));
    launcher_ = install.launcher();
  }

  DWORD Run(const std::wstring& switches,
            const base::FilePath& working_dir = base::FilePath()) {
    const auto result = RunProcess(
        {.command_line = L"\"" + launcher_.value() + L"\" " + switches,
         .working_dir = working_dir.empty() ? dir_.path() : working_dir});
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.timed_out);
    return result.exit_code;
  }

  base::FilePath LogPath() const {
    return dir_.path().Append(L"stovrel_launcher.log");
  }

  ScopedTempDir dir_;
  base::FilePath launcher_;
};

TEST_F(LauncherLoggingTest, NoLogFileWithoutSwitch) {
  EXPECT_EQ(Run(L""), 0u);
  EXPECT_EQ(::GetFileAttributesW(LogPath().value().c_str()),
            INVALID_FILE_ATTRIBUTES);
}

TEST_F(LauncherLoggingTest, ExistingLogIsLeftAloneWithoutSwitch) {
  ASSERT_TRUE(WriteStringToFile(LogPath(), "earlier\n"));
  EXPECT_EQ(Run(L"/other"), 0u);
  std::string text;
  ASSERT_TRUE(ReadFileToString(LogPath(), &text));
  EXPECT_EQ(text, "earlier\n");
}

TEST_F(LauncherLoggingTest, AppendsFormattedLinesBesideTheExecutable) {
  ASSERT_TRUE(WriteStringToFile(LogPath(), "earlier\n"));
  EXPECT_EQ(Run(L"--enable_log"), 0u);
  std::string first;
  ASSERT_TRUE(ReadFileToString(LogPath(), &first));
  ASSERT_EQ(first.rfind("earlier\n", 0), 0u) << first;
  const std::string lines = first.substr(8);
  ASSERT_FALSE(lines.empty());
  // Every line: [MMDD/hhmmss.mmm:SEVERITY:file.cc(line)] message
  const std::regex line_format(
      R"(\[\d{4}/\d{6}\.\d{3}:(INFO|ERROR):[a-z_]+\.cc\(\d+\)\] [^\n]*\n)");
  std::string rest = lines;
  std::smatch match;
  while (!rest.empty()) {
    ASSERT_TRUE(std::regex_search(rest, match, line_format,
                                  std::regex_constants::match_continuous))
        << rest;
    rest = match.suffix();
  }

  EXPECT_EQ(Run(L"-ENABLE_LOG"), 0u);
  std::string second;
  ASSERT_TRUE(ReadFileToString(LogPath(), &second));
  EXPECT_GT(second.size(), first.size());
  EXPECT_EQ(second.substr(0, first.size()), first);
}

TEST_F(LauncherLoggingTest, FallsBackToDebugLogInWorkingDirectory) {
  // A folder in the log file's place keeps it from being opened.
  ASSERT_TRUE(::CreateDirectoryW(LogPath().value().c_str(), nullptr));
  ScopedTempDir working_dir;
  EXPECT_EQ(Run(L"--enable_log", working_dir.path()), 0u);
  std::string text;
  ASSERT_TRUE(ReadFileToString(working_dir.path().Append(L"debug.log"), &text));
  EXPECT_NE(text.find(":ERROR:"), std::string::npos) << text;
}

// Standard error gets every line, as the file does, with "enable_log";
// without it only the error lines (here those of the missing tag), in the
// same form. Standard error is a text stream: its lines end in CR LF.
TEST_F(LauncherLoggingTest, StandardErrorWithoutSwitchGetsOnlyErrorLines) {
  const base::FilePath with_switch = dir_.path().Append(L"with_switch.txt");
  const base::FilePath without = dir_.path().Append(L"without.txt");
  const std::wstring program = L"\"" + launcher_.value() + L"\"";
  const auto run = [&](const std::wstring& switches,
                       const base::FilePath& error_file) {
    const base::win::ScopedHandle error_output =
        testing_util::CreateOutputFile(error_file);
    EXPECT_TRUE(error_output.is_valid()) << ::GetLastError();
    const auto result =
        testing_util::RunProcess({.command_line = program + switches,
                                  .working_dir = dir_.path(),
                                  .stderr_handle = error_output.get()});
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.timed_out);
    return result.exit_code;
  };
  ASSERT_EQ(run(L" --enable_log", with_switch), 0u);
  std::string log;
  ASSERT_TRUE(ReadFileToString(LogPath(), &log));
  ASSERT_TRUE(::DeleteFileW(LogPath().value().c_str()));
  ASSERT_EQ(run(L"", without), 0u);
  EXPECT_EQ(::GetFileAttributesW(LogPath().value().c_str()),
            INVALID_FILE_ATTRIBUTES);

  std::string with_text, without_text;
  ASSERT_TRUE(ReadFileToString(with_switch, &with_text));
  ASSERT_TRUE(ReadFileToString(without, &without_text));
  std::string log_crlf;
  for (const char c : log)
    log_crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(with_text, log_crlf);

  // The two runs differ in their times only: compare what follows them.
  const auto untimed = [](const std::string& text, bool errors_only) {
    const std::regex line(
        R"(\[\d{4}/\d{6}\.\d{3}:((INFO|ERROR):[^\r\n]*)\r?\n)");
    std::string result;
    for (std::sregex_iterator it(text.begin(), text.end(), line), end;
         it != end; ++it) {
      if (!errors_only || (*it)[2] == "ERROR") result += (*it)[1].str() + "\n";
    }
    return result;
  };
  EXPECT_NE(untimed(log, false).find("INFO:launcher.cc("), std::string::npos)
      << log;
  EXPECT_EQ(untimed(without_text, false), untimed(log, true)) << without_text;
  EXPECT_NE(without_text.find(":ERROR:launcher_constants.cc("),
            std::string::npos)
      << without_text;
}

}  // namespace
