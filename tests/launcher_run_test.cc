// The built launcher run from a fresh installation folder per case: which
// executable it starts, with what command line and working directory, its
// dialogs, the single-instance mutex and the crash switch.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/scoped_handle.h"
#include "testing/doubles/record_reader.h"
#include "testing/helpers/message_box_watcher.h"
#include "testing/helpers/test_installation.h"
#include "testing/helpers/test_util.h"

namespace {

using double_record::Record;
using testing_util::AppNameForTest;
using testing_util::CreateDirectories;
using testing_util::MessageBoxWatcher;
using testing_util::ReadFileToString;
using testing_util::ScopedTempDir;
using testing_util::SeenMessageBox;
using testing_util::TestInstallation;
using testing_util::WriteStringToFile;

constexpr wchar_t kMutexPrefix[] = L"{b45ca6b9-280d-4ef4-afb8-e6355e8a13f3}-";

// What the test application recorded about one run.
struct AppRun {
  std::wstring raw_command_line;
  std::wstring working_dir;
};

class LauncherRunTest : public ::testing::Test {
 protected:
  // A fresh installation below the test's folder, with its own application
  // name so that parallel tests never share a mutex.
  void NewInstall() {
    ++installs_;
    install_ = TestInstallation(temp_.path().Append(std::to_wstring(installs_)),
                                AppNameForTest(L"app_", installs_));
    ASSERT_TRUE(install_.AddLauncher());
  }
  void SetUp() override { NewInstall(); }

  base::FilePath Launcher() const { return install_.launcher(); }
  std::string AppNameUtf8() const { return install_.app_name_utf8(); }

  void WriteConfig(const std::string& json) {
    ASSERT_TRUE(install_.WriteConfigText(json));
  }
  void WriteSimpleConfig(std::optional<std::wstring> mid_path = std::nullopt) {
    ASSERT_TRUE(
        install_.WriteConfig({.cur_path = L"1.2.0", .mid_path = mid_path}));
  }

  base::FilePath MainExe(const std::wstring& version_dir = L"1.2.0") const {
    return install_.MainExe(version_dir);
  }
  base::FilePath TrayExe(const std::wstring& version_dir = L"1.2.0") const {
    return install_.TrayExe(version_dir);
  }
  void InstallBoth(const std::wstring& version_dir = L"1.2.0") {
    ASSERT_TRUE(install_.AddVersion(version_dir));
  }

  // Runs the launcher with arguments to its end and waits until every
  // process it started has ended too; every message box it shows is
  // recorded and cancelled. Returns the full exit code.
  DWORD RunLauncher(const std::vector<std::wstring>& args,
                    std::vector<SeenMessageBox>* boxes = nullptr) {
    tree_ended_ = false;
    base::CommandLine cmd(Launcher());
    for (const std::wstring& arg : args) cmd.AppendArgNative(arg);
    MessageBoxWatcher watcher(::GetCurrentProcessId());
    testing_util::ScopedJob job;
    base::Process process =
        testing_util::StartProcess({.command_line = cmd.GetCommandLineString(),
                                    .working_dir = temp_.path(),
                                    .job = &job});
    EXPECT_TRUE(process.IsValid()) << job.error();
    if (!process.IsValid()) return 0xFFFFFFFF;
    watcher.SetProcessId(::GetProcessId(process.Handle()));
    DWORD exit_code = 0;
    EXPECT_TRUE(job.WaitForExit(process, &exit_code)) << job.error();
    tree_ended_ = job.WaitUntilEmpty();
    EXPECT_TRUE(tree_ended_) << job.error();
    const std::vector<SeenMessageBox> seen = watcher.Stop();
    if (boxes) {
      *boxes = seen;
    } else {
      EXPECT_TRUE(seen.empty()) << base::WideToUTF8(seen[0].text);
    }
    return exit_code;
  }

  // The application's record of its first run, waited for.
  static bool WaitForRun(const base::FilePath& exe, AppRun* run) {
    const Record record = Record::WaitForLines(exe, 2);
    if (record.lines().size() < 2) return false;
    run->raw_command_line = base::UTF8ToWide(record.ValueOf("cmd"));
    run->working_dir = base::UTF8ToWide(record.ValueOf("cwd"));
    return true;
  }
  // Whether exe ran at all during the last RunLauncher, which waited for
  // every process the launcher started to end: a run would have left its
  // record by then.
  bool EverRan(const base::FilePath& exe) const {
    EXPECT_TRUE(tree_ended_) << "the launcher's processes may still run";
    return Record::Read(exe).exists();
  }

  ScopedTempDir temp_;
  int installs_ = 0;
  TestInstallation install_;
  bool tree_ended_ = false;
};

TEST_F(LauncherRunTest, OrdinaryStartPassesSwitchesAndArguments) {
  WriteSimpleConfig();
  InstallBoth();
  EXPECT_EQ(RunLauncher({L"--Mode=fast", L"plain arg", L"/x", L"--empty="}),
            0u);

  AppRun run;
  ASSERT_TRUE(WaitForRun(MainExe(), &run));
  // Switches first, each as "--" and its lower-cased name; the program
  // stands bare, its path holding no blank.
  ASSERT_EQ(MainExe().value().find(L' '), std::wstring::npos);
  EXPECT_EQ(run.raw_command_line,
            MainExe().value() + L" --mode=fast --x --empty \"plain arg\"");
  EXPECT_EQ(run.working_dir, MainExe().DirName().value());
  EXPECT_FALSE(EverRan(TrayExe()));
}

TEST_F(LauncherRunTest, StartTypeSelectsTheExecutable) {
  // clang-format off
  const struct {
    const wchar_t* start_type;
    bool tray;
  } cases[] = {
      {L"autorun", true}, {L"auto_run", true}, {L"auto-run", true},
      {L"AutoRun", false}, {L"auto", false}, {L"AUTO-RUN", false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(base::WideToUTF8(c.start_type));
    NewInstall();
    WriteSimpleConfig();
    InstallBoth();
    const std::wstring arg = std::wstring(L"--start_type=") + c.start_type;
    EXPECT_EQ(RunLauncher({arg, L"--enable_log"}), 0u);

    const base::FilePath started = c.tray ? TrayExe() : MainExe();
    AppRun run;
    ASSERT_TRUE(WaitForRun(started, &run));
    ASSERT_EQ(started.value().find(L' '), std::wstring::npos);
    EXPECT_EQ(run.raw_command_line, started.value() + L" --start_type=" +
                                        c.start_type + L" --enable_log");
    EXPECT_EQ(run.working_dir, started.DirName().value());
    EXPECT_FALSE(EverRan(c.tray ? MainExe() : TrayExe()));
  }
}

TEST_F(LauncherRunTest, MidPathPlacesTheVersionDirectory) {
  // clang-format off
  const struct {
    const wchar_t* mid_path;  // null: no such member
    const wchar_t* version_dir;
    const wchar_t* quote;  // around the program: only when it holds a blank
  } cases[] = {
      {nullptr, L"1.2.0", L""},
      {L"", L"1.2.0", L""},
      {L"versions", L"versions\\1.2.0", L""},
      {L"my versions", L"my versions\\1.2.0", L"\""},
  };
  // clang-format on
  ASSERT_EQ(install_.dir().value().find(L' '), std::wstring::npos);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mid_path ? base::WideToUTF8(c.mid_path) : "(absent)");
    NewInstall();
    WriteSimpleConfig(c.mid_path ? std::optional<std::wstring>(c.mid_path)
                                 : std::nullopt);
    InstallBoth(c.version_dir);
    EXPECT_EQ(RunLauncher({}), 0u);
    AppRun run;
    ASSERT_TRUE(WaitForRun(MainExe(c.version_dir), &run));
    // Compared as text: a doubled backslash would still start the program.
    EXPECT_EQ(run.raw_command_line,
              std::wstring(c.quote) + install_.dir().value() + L"\\" +
                  c.version_dir + L"\\" + install_.app_name() + L".exe" +
                  c.quote);
    EXPECT_EQ(run.working_dir, install_.dir().value() + L"\\" + c.version_dir);
  }
}

TEST_F(LauncherRunTest, FailedStartShowsTheDialogOutsideAutoRun) {
  // clang-format off
  const struct {
    const char* name;
    bool auto_run;
    bool present;  // a file that is not a program is there
    const wchar_t* dialog;  // null: none
  } cases[] = {
      {"main missing", false, false, L"Program not found!"},
      {"main not a program", false, true, L"Program failed to start!"},
      {"tray missing", true, false, nullptr},
      {"tray not a program", true, true, nullptr},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewInstall();
    WriteSimpleConfig();
    const base::FilePath exe = c.auto_run ? TrayExe() : MainExe();
    ASSERT_TRUE(CreateDirectories(exe.DirName()));
    if (c.present) {
      ASSERT_TRUE(WriteStringToFile(exe, "not a program"));
    }
    std::vector<SeenMessageBox> boxes;
    EXPECT_EQ(
        RunLauncher({c.auto_run ? L"--start_type=autorun" : L"--x"}, &boxes),
        0u);
    if (c.dialog) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].text.find(c.dialog), std::wstring::npos)
          << base::WideToUTF8(boxes[0].text);
    } else {
      EXPECT_TRUE(boxes.empty());
    }
  }
}

TEST_F(LauncherRunTest, BadConfigurationShowsItsMessageAndStartsNothing) {
  // clang-format off
  const struct {
    const char* name;
    const char* json;  // null: no file
    const wchar_t* start_type;
    const wchar_t* message;
  } cases[] = {
      {"missing in auto-run", nullptr, L"autorun", L"File doesn't exist."},
      {"trailing comma", R"({"app_name": "a", "cur_path": "1.2.0",})", L"",
       L"Trailing comma not allowed."},
      {"array root", R"([])", L"auto_run", L"Config info invalid!"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewInstall();
    if (c.json) WriteConfig(c.json);
    InstallBoth();
    std::vector<SeenMessageBox> boxes;
    EXPECT_EQ(
        RunLauncher({std::wstring(L"--start_type=") + c.start_type}, &boxes),
        0u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(c.message), std::wstring::npos)
        << base::WideToUTF8(boxes[0].text);
    EXPECT_FALSE(EverRan(MainExe()));
    EXPECT_FALSE(EverRan(TrayExe()));
  }
}

// A configuration with line comments, saved with each kind of line end: a
// comment ends with its line, so the keys on the lines after it are read
// and the application starts.
TEST_F(LauncherRunTest, CommentedConfigurationUnderEveryLineEnd) {
  for (const char* end : {"\n", "\r", "\r\n"}) {
    SCOPED_TRACE(::testing::PrintToString(end));
    NewInstall();
    const std::string e = end;
    WriteConfig("// written by the installer" + e + "{" + e +
                "  \"app_name\": \"" + AppNameUtf8() + "\", // the name" + e +
                "  \"cur_path\": \"1.2.0\" // the version" + e + "}" + e);
    InstallBoth();
    EXPECT_EQ(RunLauncher({}), 0u);
    AppRun run;
    EXPECT_TRUE(WaitForRun(MainExe(), &run));
  }
}

// "launcher_config.json" of over 1 GiB, zeros but for its ends: read whole
// and parsed, a dialog when that fails (what else such a run does not do:
// BadConfigurationShowsItsMessageAndStartsNothing), never the end of the
// process.
TEST_F(LauncherRunTest, GigabyteConfiguration) {
  constexpr uint64_t kOneGiBAndOneByte = (1ull << 30) + 1;
  // clang-format off
  const struct {
    const char* name;
    bool configuration_first;  // a valid object, then the zeros in a comment
    const wchar_t* message;    // null: no dialog, the application starts
  } cases[] = {
      {"zeros", false, L"Line: 1, column: 1, Unexpected token."},
      {"zeros in a comment", true, nullptr},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewInstall();
    const std::string head = c.configuration_first
                                 ? "{\"app_name\": \"" + AppNameUtf8() +
                                       "\", \"cur_path\": \"1.2.0\"} /*"
                                 : "";
    ASSERT_TRUE(testing_util::WriteSparseFile(
        install_.ConfigPath(), head, kOneGiBAndOneByte,
        c.configuration_first ? "*/" : ""));
    InstallBoth();
    std::vector<SeenMessageBox> boxes;
    EXPECT_EQ(RunLauncher({}, &boxes), 0u);
    if (c.message) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].text.find(c.message), std::wstring::npos)
          << base::WideToUTF8(boxes[0].text);
    } else {
      EXPECT_TRUE(boxes.empty());
      AppRun run;
      EXPECT_TRUE(WaitForRun(MainExe(), &run));
    }
  }
}

// The whole text of the box, with the texts of the launcher's tag.
TEST_F(LauncherRunTest, DialogCarriesTheTaggedTexts) {
  // clang-format off
  const struct {
    const char* name;
    bool with_config;
    const wchar_t* text;
  } cases[] = {
      {"configuration missing", false,
       L"Problem: File doesn't exist.\nGet it again."},
      {"main missing", true, L"Problem: Program not found!\nGet it again."},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewInstall();
    ASSERT_TRUE(install_.AddLauncher(
        testing_util::LauncherBuild::kQuiet,
        R"({"msg_title": "Stovrel", "msg_error_hint": "Problem: ",
            "msg_download_hint": "Get it again.", "msg_btn_ok": "Download",
            "msg_btn_cancel": "Close"})"));
    if (c.with_config) WriteSimpleConfig();
    std::vector<SeenMessageBox> boxes;
    EXPECT_EQ(RunLauncher({}, &boxes), 0u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].caption, L"Stovrel");
    EXPECT_EQ(boxes[0].ok_caption, L"Download");
    EXPECT_EQ(boxes[0].cancel_caption, L"Close");
  }
}

TEST_F(LauncherRunTest, SecondLauncherForTheSameApplicationStartsNothing) {
  WriteSimpleConfig();
  InstallBoth();
  base::win::ScopedHandle held(::CreateMutexW(
      nullptr, TRUE, (kMutexPrefix + install_.app_name()).c_str()));
  ASSERT_TRUE(held.is_valid());
  EXPECT_EQ(RunLauncher({L"--enable_log"}), 0u);
  held.reset();

  EXPECT_FALSE(EverRan(MainExe()));
  std::string log;
  ASSERT_TRUE(
      ReadFileToString(install_.dir().Append(L"stovrel_launcher.log"), &log));
  EXPECT_NE(log.find(":ERROR:launcher.cc("), std::string::npos) << log;
  EXPECT_NE(log.find("] Launcher is running!\n"), std::string::npos) << log;
}

TEST_F(LauncherRunTest, OtherApplicationNameIsNotExcluded) {
  WriteSimpleConfig();
  InstallBoth();
  base::win::ScopedHandle held(::CreateMutexW(
      nullptr, TRUE, (kMutexPrefix + install_.app_name() + L"_other").c_str()));
  ASSERT_TRUE(held.is_valid());
  EXPECT_EQ(RunLauncher({L"--enable_log"}), 0u);
  held.reset();

  AppRun run;
  EXPECT_TRUE(WaitForRun(MainExe(), &run));
  std::string log;
  ASSERT_TRUE(
      ReadFileToString(install_.dir().Append(L"stovrel_launcher.log"), &log));
  EXPECT_EQ(log.find("Launcher is running!"), std::string::npos) << log;
}

// The fault comes before the configuration is read: no dialog for the
// missing file, and nothing started with a valid one.
TEST_F(LauncherRunTest, InvokeCrashFaultsAtOnce) {
  for (const bool with_config : {false, true}) {
    SCOPED_TRACE(with_config ? "with configuration" : "without configuration");
    NewInstall();
    if (with_config) WriteSimpleConfig();
    InstallBoth();
    EXPECT_EQ(RunLauncher({L"--invoke_crash"}),
              static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_FALSE(EverRan(MainExe()));
  }
}

}  // namespace
