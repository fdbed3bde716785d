// The launcher's pieces in this process, with the executable directory
// pointed at a temporary installation: the configuration table, the launch
// state a run leaves, and starts of real test applications.
#include "launcher/launcher.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/path_service.h"
#include "base/process/launch.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/scoped_handle.h"
#include "crash_handler/crash_handler.h"
#include "launcher/launcher_constants.h"
#include "launcher/launcher_test_api.h"
#include "testing/doubles/record_reader.h"
#include "testing/helpers/message_box_watcher.h"
#include "testing/helpers/test_installation.h"
#include "testing/helpers/test_util.h"

namespace launcher {

// Readable in a failed comparison; beside the type for gtest to find.
void PrintTo(const LauncherConfig& config, std::ostream* os) {
  using ::testing::PrintToString;
  *os << "{app_name: " << PrintToString(config.app_name)
      << ", mid_path: " << PrintToString(config.mid_path)
      << ", cur_path: " << PrintToString(config.cur_path)
      << ", need_update: " << PrintToString(config.need_update)
      << ", new_path: " << PrintToString(config.new_path)
      << ", installer_path: " << PrintToString(config.installer_path.value())
      << "}";
}

namespace {

using testing_util::AppNameForTest;
using testing_util::CreateDirectories;
using testing_util::MessageBoxWatcher;
using testing_util::ScopedTempDir;
using testing_util::SeenMessageBox;
using testing_util::TestInstallation;
using testing_util::WriteStringToFile;

constexpr char kMissing[] = "<no file>";

// Names are unique per test so that parallel tests never share a mutex; and
// per process, since a run keeps its mutex until the process ends.
std::wstring UniqueAppName() {
  return AppNameForTest(L"app_", static_cast<int>(::GetCurrentProcessId()));
}

// Gives this process a launcher command line for the object's life and then
// puts back the one it had: the launcher hands the process's switches and
// arguments on to what it starts, and reads its mode from them. The process
// command line, once made, cannot go back to none, so the object restores
// its content.
class ScopedProcessCommandLine {
 public:
  explicit ScopedProcessCommandLine(
      const base::CommandLine::StringVector& argv) {
    base::CommandLine::Init(0, nullptr);  // false when an earlier case made it
    own_ = base::CommandLine::ForCurrentProcess();
    saved_ = *own_;
    Set(argv);
  }
  ~ScopedProcessCommandLine() { *own_ = saved_; }
  ScopedProcessCommandLine(const ScopedProcessCommandLine&) = delete;
  ScopedProcessCommandLine& operator=(const ScopedProcessCommandLine&) = delete;

  void Set(const base::CommandLine::StringVector& argv) {
    own_->InitFromArgv(argv);
  }

 private:
  base::CommandLine* own_ = nullptr;
  base::CommandLine saved_{base::CommandLine::NO_PROGRAM};
};

// Every run posts its event. This program is linked with the quiet build's
// hosts: once the constants are read (this program has no tag, so they are
// the defaults), each post goes to 127.0.0.2, where nothing listens. Left
// unread, the host would be empty, which WinHTTP takes for 127.0.0.1.
class QuietEventHostEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    launcher_constants::InitLaunchConstants();
    ASSERT_EQ(launcher_constants::GetQmrHost(), "127.0.0.2");
  }
};
::testing::Environment* const kQuietEventHost =
    ::testing::AddGlobalTestEnvironment(new QuietEventHostEnvironment);

class LauncherTest : public ::testing::Test {
 protected:
  void UseInstallDir(const base::FilePath& dir) {
    ASSERT_TRUE(CreateDirectories(dir));
    base::PathService::Override(base::DIR_EXE, dir);
    install_ = TestInstallation(dir, UniqueAppName());
  }
  void SetUp() override { UseInstallDir(temp_.path()); }

  void WriteConfig(const std::string& json) {
    if (json != kMissing) {
      ASSERT_TRUE(install_.WriteConfigText(json));
    }
  }

  // Puts the test application at relative_path below the installation.
  base::FilePath InstallApp(const std::wstring& relative_path) {
    const base::FilePath path = install_.dir().Append(relative_path);
    EXPECT_TRUE(TestInstallation::AddTestApp(path));
    return path;
  }

  // The test application's record of its first run, waited for.
  static std::string WaitForRecord(const base::FilePath& exe) {
    return double_record::Record::WaitForLines(exe, 2).text();
  }

  // Every case starts as a launcher run with no switches and no arguments,
  // not with this test program's own (gtest's flags).
  ScopedProcessCommandLine command_line_{{L"stovrel_launcher.exe"}};
  ScopedTempDir temp_;
  TestInstallation install_;
};

// Part of the key table and of the file errors; each case in a folder of
// its own.
TEST_F(LauncherTest, ReadConfigTable) {
  // clang-format off
  const struct Case {
    const char* name;
    std::string json;
    bool ok;
    int32_t code;
    const char* message;  // regular expression over the whole message
    LauncherConfig config;
  } cases[] = {
      {"missing file", kMissing, false, 1003, "File doesn't exist\\.", {}},
      {"empty file", "", false, 1, "Line: \\d+, column: \\d+, .+", {}},
      {"lone brace", "{", false, 1, "Line: \\d+, column: \\d+, .+", {}},
      {"trailing comma", R"({"app_name": "a", "cur_path": "1",})", false, 1,
       "Line: \\d+, column: \\d+, Trailing comma not allowed\\.", {}},
      {"comments", "// installer output\n{\"app_name\": \"a\", /* x */ "
                   "\"cur_path\": \"1\"}",
       true, 0, "", {.app_name = L"a", .cur_path = L"1"}},
      {"byte-order mark", "\xEF\xBB\xBF{\"app_name\": \"a\", \"cur_path\": \"1\"}",
       true, 0, "", {.app_name = L"a", .cur_path = L"1"}},
      {"array root", R"([{"app_name": "a", "cur_path": "1"}])", false, 1010,
       "Config info invalid!", {}},
      {"string root", R"("a")", false, 1010, "Config info invalid!", {}},
      {"empty cur_path", R"({"app_name": "a", "cur_path": ""})", false, 1010,
       "Config info invalid!", {}},
      {"no app_name", R"({"cur_path": "1"})", false, 1010,
       "Config info invalid!", {}},
      {"numeric app_name", R"({"app_name": 7, "cur_path": "1"})", false, 1010,
       "Config info invalid!", {}},
      {"need_update as a string",
       R"({"app_name": "a", "cur_path": "1", "need_update": "true",
           "new_path": "2", "installer_path": "setup.exe"})",
       true, 0, "",
       {.app_name = L"a", .cur_path = L"1", .new_path = L"2",
        .installer_path = base::FilePath(L"setup.exe")}},
      {"no update, empty new_path, no installer",
       R"({"app_name": "a", "cur_path": "1", "need_update": false,
           "new_path": ""})",
       true, 0, "", {.app_name = L"a", .cur_path = L"1"}},
      {"update with empty installer_path",
       R"({"app_name": "a", "mid_path": "m", "cur_path": "1",
           "need_update": true, "new_path": "2", "installer_path": ""})",
       false, 1010, "Config info invalid!",
       {.app_name = L"a", .mid_path = L"m", .cur_path = L"1",
        .need_update = true}},
      {"update without new_path",
       R"({"app_name": "a", "cur_path": "1", "need_update": true,
           "installer_path": "setup.exe"})",
       false, 1010, "Config info invalid!",
       {.app_name = L"a", .cur_path = L"1", .need_update = true}},
      {"update complete",
       R"({"app_name": "a", "mid_path": "", "cur_path": "1",
           "need_update": true, "new_path": "2",
           "installer_path": "..\\setup.exe"})",
       true, 0, "",
       {.app_name = L"a", .cur_path = L"1", .need_update = true,
        .new_path = L"2", .installer_path = base::FilePath(L"..\\setup.exe")}},
      {"unknown keys and UTF-8",
       "{\"app_name\": \"caf\xC3\xA9\", \"cur_path\": \"1\", \"extra\": [1, "
       "{\"x\": null}], \"mid_path\": \"versions\"}",
       true, 0, "",
       {.app_name = L"caf\u00e9", .mid_path = L"versions", .cur_path = L"1"}},
  };
  // clang-format on
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseInstallDir(temp_.path().Append(std::to_wstring(index++)));
    WriteConfig(c.json);
    Launcher launcher;
    LauncherTestApi steps(&launcher);
    int32_t code = 0;
    std::string message;
    EXPECT_EQ(steps.ReadConfig(&code, &message), c.ok);
    EXPECT_EQ(code, c.code);
    EXPECT_TRUE(std::regex_match(message, std::regex(c.message))) << message;
    EXPECT_EQ(launcher.config, c.config);
  }
}

TEST_F(LauncherTest, ReadConfigAcceptsNullOutputs) {
  WriteConfig("{");
  Launcher launcher;
  LauncherTestApi steps(&launcher);
  EXPECT_FALSE(steps.ReadConfig(nullptr, nullptr));
  WriteConfig("[]");
  EXPECT_FALSE(steps.ReadConfig(nullptr, nullptr));
}

// Another process holds the file open without sharing it.
TEST_F(LauncherTest, ReadConfigReportsALockedFile) {
  WriteConfig(R"({"app_name": "a", "cur_path": "1"})");
  base::win::ScopedHandle file(
      ::CreateFileW(install_.ConfigPath().value().c_str(), GENERIC_READ, 0,
                    nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(file.is_valid());
  Launcher launcher;
  LauncherTestApi steps(&launcher);
  int32_t code = 0;
  std::string message;
  EXPECT_FALSE(steps.ReadConfig(&code, &message));
  file.reset();
  EXPECT_EQ(code, 1002);
  EXPECT_EQ(message, "File locked.");
}

TEST_F(LauncherTest, InitRecordsTheCodeAndShowsTheMessageInEveryMode) {
  for (const bool auto_run : {false, true}) {
    SCOPED_TRACE(auto_run ? "auto-run" : "ordinary");
    MessageBoxWatcher watcher;
    Launcher launcher;
    LauncherTestApi steps(&launcher);
    launcher.auto_run = auto_run;
    EXPECT_FALSE(steps.Init());
    EXPECT_EQ(launcher.state.error_codes, std::vector<int32_t>{1003});
    const std::vector<SeenMessageBox> boxes = watcher.Stop();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(L"File doesn't exist."), std::wstring::npos)
        << boxes[0].text;
  }
  WriteConfig(R"({"app_name": "a", "cur_path": "1"})");
  MessageBoxWatcher watcher;
  Launcher launcher;
  LauncherTestApi steps(&launcher);
  EXPECT_TRUE(steps.Init());
  EXPECT_TRUE(launcher.state.error_codes.empty());
  EXPECT_TRUE(watcher.Stop().empty());
}

TEST_F(LauncherTest, VersionDirectories) {
  // clang-format off
  const struct {
    const char* mid_path;  // null: no such key
    std::wstring cur;
    std::wstring next;
  } cases[] = {
      {nullptr, L"\\1.2.0", L"\\1.3.0"},
      {"", L"\\1.2.0", L"\\1.3.0"},
      {"versions", L"\\versions\\1.2.0", L"\\versions\\1.3.0"},
      {"versions\\\\", L"\\versions\\1.2.0", L"\\versions\\1.3.0"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mid_path ? c.mid_path : "(absent)");
    std::string json =
        R"({"app_name": "a", "cur_path": "1.2.0", "new_path": "1.3.0")";
    if (c.mid_path)
      json += std::string(R"(, "mid_path": ")") + c.mid_path + "\"";
    WriteConfig(json + "}");
    Launcher launcher;
    LauncherTestApi steps(&launcher);
    ASSERT_TRUE(steps.ReadConfig(nullptr, nullptr));
    EXPECT_EQ(steps.GetCurrentVersionDir().value(),
              install_.dir().value() + c.cur);
    EXPECT_EQ(steps.GetNewVersionDir().value(),
              install_.dir().value() + c.next);
  }
}

TEST_F(LauncherTest, StartsMainAndTrayFromTheVersionDirectory) {
  const std::wstring app = UniqueAppName();
  const base::FilePath main = InstallApp(L"v\\1.0\\" + app + L".exe");
  const base::FilePath tray =
      InstallApp(L"v\\1.0\\tray\\" + app + L"_tray.exe");
  WriteConfig("{\"app_name\": \"" + base::WideToUTF8(app) +
              "\", \"mid_path\": \"v\", \"cur_path\": \"1.0\"}");
  MessageBoxWatcher watcher;
  Launcher launcher;
  LauncherTestApi steps(&launcher);
  ASSERT_TRUE(steps.ReadConfig(nullptr, nullptr));
  const base::FilePath dir = steps.GetCurrentVersionDir();

  // The program is written bare below: its path holds no blank.
  ASSERT_EQ(main.value().find(L' '), std::wstring::npos) << main.value();

  // A launcher run without switches or arguments: the child gets nothing but
  // its own path.
  EXPECT_TRUE(steps.LaunchMain(dir, false));
  std::string record = WaitForRecord(main);
  EXPECT_EQ(record, "cmd=" + base::WideToUTF8(main.value()) +
                        "\ncwd=" + base::WideToUTF8(dir.value()) + "\n");

  // With some, its switches and arguments are passed on, and the new version
  // of a switch is told so among the switches.
  command_line_.Set({L"stovrel_launcher.exe", L"--lang=de", L"plain arg"});
  launcher.auto_run = true;
  EXPECT_TRUE(steps.LaunchTray(dir, true));
  record = WaitForRecord(tray);
  EXPECT_EQ(record, "cmd=" + base::WideToUTF8(tray.value()) +
                        " --lang=de --update_launch \"plain arg\"\ncwd=" +
                        base::WideToUTF8(dir.Append(L"tray").value()) + "\n");

  EXPECT_TRUE(launcher.state.error_codes.empty());
  EXPECT_TRUE(launcher.state.win_error_codes.empty());
  EXPECT_TRUE(watcher.Stop().empty());
}

// The codes, the Windows error and the dialog of a failed start.
TEST_F(LauncherTest, FailedStarts) {
  // clang-format off
  const struct Case {
    const char* name;
    bool tray;
    bool auto_run;
    bool is_update;
    bool present;  // a file that is not a program is there
    std::vector<int32_t> codes;
    DWORD win_error;
    const wchar_t* dialog;  // null: none
  } cases[] = {
      {"main missing", false, false, false, false, {2001, 2000},
       ERROR_FILE_NOT_FOUND, L"Program not found!"},
      {"main not a program", false, false, false, true, {2001},
       ERROR_BAD_EXE_FORMAT, L"Program failed to start!"},
      {"tray missing in auto-run", true, true, false, false, {2003, 2002},
       ERROR_FILE_NOT_FOUND, nullptr},
      {"tray not a program in auto-run", true, true, false, true, {2003},
       ERROR_BAD_EXE_FORMAT, nullptr},
      {"new main missing", false, false, true, false, {2001, 2000},
       ERROR_FILE_NOT_FOUND, nullptr},
      {"new main not a program", false, false, true, true, {2001},
       ERROR_BAD_EXE_FORMAT, nullptr},
      {"main missing in auto-run", false, true, false, false, {2001, 2000},
       ERROR_FILE_NOT_FOUND, nullptr},
  };
  // clang-format on
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseInstallDir(temp_.path().Append(std::to_wstring(index++)));
    WriteConfig(R"({"app_name": "a", "cur_path": "1"})");
    const base::FilePath dir = install_.dir().Append(L"1");
    ASSERT_TRUE(CreateDirectories(dir.Append(L"tray")));
    if (c.present) {
      ASSERT_TRUE(WriteStringToFile(
          c.tray ? dir.Append(L"tray\\a_tray.exe") : dir.Append(L"a.exe"),
          "not a program"));
    }
    MessageBoxWatcher watcher;
    Launcher launcher;
    LauncherTestApi steps(&launcher);
    ASSERT_TRUE(steps.ReadConfig(nullptr, nullptr));
    launcher.auto_run = c.auto_run;
    const bool ok = c.tray ? steps.LaunchTray(dir, c.is_update)
                           : steps.LaunchMain(dir, c.is_update);
    EXPECT_FALSE(ok);
    EXPECT_EQ(launcher.state.error_codes, c.codes);
    EXPECT_EQ(launcher.state.win_error_codes,
              std::vector<uint32_t>{c.win_error});
    const std::vector<SeenMessageBox> boxes = watcher.Stop();
    if (c.dialog) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].text.find(c.dialog), std::wstring::npos)
          << boxes[0].text;
    } else {
      EXPECT_TRUE(boxes.empty());
    }
  }
}

// A whole run in this process, without switches.
TEST_F(LauncherTest, RunFillsTheLaunchState) {
  // "APP" stands for an application name of the case's own: a run keeps its
  // mutex until the process ends.
  // clang-format off
  const struct Case {
    const char* label;
    std::string json;
    bool install;
    bool init_success;
    bool need_update;
    bool is_update;
    bool launch_success;
    std::vector<int32_t> codes;
    std::vector<uint32_t> win_errors;
    std::wstring cur;
    std::wstring next;
    size_t dialogs;
  } cases[] = {
      {"started", R"({"app_name": "APP", "cur_path": "1"})", true, true, false,
       false, true, {}, {}, L"1", L"", 0},
      {"config missing", kMissing, true, false, false, false, false, {1003},
       {}, L"", L"", 1},
      {"update without new_path",
       R"({"app_name": "APP", "cur_path": "1", "need_update": true,
           "installer_path": "setup.exe"})",
       true, false, false, false, false, {1010}, {}, L"1", L"", 1},
      // 267: ERROR_DIRECTORY, the version folder (the working folder) is
      // missing too.
      {"main missing", R"({"app_name": "APP", "cur_path": "1", "new_path": "2"})",
       false, true, false, false, false, {2001, 2000}, {267}, L"1", L"2", 1},
      // The switch is taken; without the installer the current version
      // starts.
      {"update pending",
       R"({"app_name": "APP", "cur_path": "1", "need_update": true,
           "new_path": "2", "installer_path": "no_such_setup.exe"})",
       true, true, true, true, true, {3000}, {}, L"1", L"2", 0},
  };
  // clang-format on
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::wstring app = UniqueAppName() + std::to_wstring(index);
    UseInstallDir(temp_.path().Append(std::to_wstring(index++)));
    std::string json = c.json;
    if (const size_t at = json.find("APP"); at != std::string::npos)
      json.replace(at, 3, base::WideToUTF8(app));
    WriteConfig(json);
    if (c.install) InstallApp(L"1\\" + app + L".exe");
    MessageBoxWatcher watcher;
    {
      Launcher launcher;
      launcher.Run();
      const LaunchState& s = launcher.state;
      EXPECT_FALSE(s.is_auto_run);
      EXPECT_EQ(s.is_init_success, c.init_success);
      EXPECT_EQ(s.need_update, c.need_update);
      EXPECT_EQ(s.is_update, c.is_update);
      EXPECT_EQ(s.is_launch_success, c.launch_success);
      EXPECT_FALSE(s.is_update_success);
      EXPECT_EQ(s.error_codes, c.codes);
      EXPECT_EQ(s.win_error_codes, c.win_errors);
      EXPECT_TRUE(s.h_result_codes.empty());
      EXPECT_EQ(s.cur_app_version, c.cur);
      EXPECT_EQ(s.new_app_version, c.next);
    }
    EXPECT_EQ(watcher.Stop().size(), c.dialogs);
  }
}

// Names beyond what Windows takes: no mutex (the run goes on unguarded) and
// a start that fails like any other.
TEST_F(LauncherTest, OverlongApplicationNameFailsLikeAMissingProgram) {
  WriteConfig("{\"app_name\": \"" + std::string(40000, 'a') +
              "\", \"cur_path\": \"1\"}");
  MessageBoxWatcher watcher;
  Launcher launcher;
  launcher.Run();
  const LaunchState& s = launcher.state;
  EXPECT_TRUE(s.is_init_success);
  EXPECT_FALSE(s.is_launch_success);
  EXPECT_EQ(s.error_codes, (std::vector<int32_t>{2001, 2000}));
  // 267: ERROR_DIRECTORY, for the version folder that is missing as well.
  EXPECT_EQ(s.win_error_codes, std::vector<uint32_t>{267});
  const std::vector<SeenMessageBox> boxes = watcher.Stop();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find(L"Program not found!"), std::wstring::npos);
}

// A pending update waits while the application runs: the current version
// starts, and the run records the update as pending but not taken.
TEST_F(LauncherTest, UpdatePendingWhileTheApplicationRuns) {
  const std::wstring app = UniqueAppName();
  const base::FilePath running = InstallApp(L"elsewhere\\" + app + L".exe");
  base::CommandLine stay(running);
  stay.AppendSwitchNative("stay_alive_ms", L"60000");
  base::Process app_process = base::LaunchProcess(stay, base::LaunchOptions());
  ASSERT_TRUE(app_process.IsValid());
  const base::FilePath current = InstallApp(L"1\\" + app + L".exe");
  WriteConfig("{\"app_name\": \"" + base::WideToUTF8(app) +
              "\", \"cur_path\": \"1\", \"need_update\": true, "
              "\"new_path\": \"2\", \"installer_path\": \"setup.exe\"}");

  Launcher launcher;
  launcher.Run();
  ::TerminateProcess(app_process.Handle(), 0);

  const LaunchState& s = launcher.state;
  EXPECT_TRUE(s.is_init_success);
  EXPECT_TRUE(s.need_update);
  EXPECT_FALSE(s.is_update);
  EXPECT_TRUE(s.is_launch_success);
  EXPECT_FALSE(s.is_update_success);
  EXPECT_TRUE(s.error_codes.empty());
  EXPECT_EQ(s.cur_app_version, L"1");
  EXPECT_EQ(s.new_app_version, L"2");
  EXPECT_FALSE(WaitForRecord(current).empty());
}

}  // namespace

namespace {

// The version switch on its own, in this process: the codes of every step in
// the order the steps ran, the dialog only for the current version, and the
// crash reporter's folder after a switch that worked. The test process runs
// elevated under Wine, so each installer run is a direct start.
TEST_F(LauncherTest, RunUpdateRecordsEachStepInOrder) {
  struct Case {
    const char* name;
    bool new_installed;
    bool current_installed;
    // A folder where the installer should be: it exists but cannot start.
    bool installer_is_folder;
    bool launch_success;
    bool update_success;
    std::vector<int32_t> codes;
    std::vector<uint32_t> win_errors;
    std::vector<int32_t> h_results;
    std::vector<std::wstring> dialogs;
  };
  // clang-format off
  const Case cases[] = {
      {"switched", true, true, false, true, true, {}, {}, {}, {}},
      // Present executables that fail to start would record 2001 alone; a
      // missing one adds 2000. 267: ERROR_DIRECTORY, each version folder
      // (the working folder) is missing.
      {"both versions missing", false, false, false, false, false,
       {2001, 2000, 3003, 2001, 2000}, {267, 267}, {}, {L"Program not found!"}},
      // The elevated run and the direct start after it fail alike: 6,
      // ERROR_INVALID_HANDLE, and as an HRESULT 0x80070006.
      {"installer cannot start", true, true, true, true, false, {3008, 3002},
       {6}, {-2147024890}, {}},
  };
  // clang-format on
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseInstallDir(temp_.path().Append(L"update_" + std::to_wstring(index++)));
    const std::wstring app = UniqueAppName() + std::to_wstring(index);
    const base::FilePath installer =
        install_.dir().Append(L"setup").Append(L"setup.exe");
    if (c.installer_is_folder) {
      ASSERT_TRUE(CreateDirectories(installer));
    } else {
      ASSERT_TRUE(TestInstallation::AddInstaller(installer));
    }
    if (c.new_installed) InstallApp(L"2\\" + app + L".exe");
    if (c.current_installed) InstallApp(L"1\\" + app + L".exe");

    MessageBoxWatcher watcher;
    Launcher launcher;
    LauncherTestApi steps(&launcher);
    launcher.config = {.app_name = app,
                       .cur_path = L"1",
                       .need_update = true,
                       .new_path = L"2",
                       .installer_path = installer};
    steps.RunUpdate();
    const LaunchState& s = launcher.state;
    EXPECT_EQ(s.is_launch_success, c.launch_success);
    EXPECT_EQ(s.is_update_success, c.update_success);
    EXPECT_EQ(s.error_codes, c.codes);
    EXPECT_EQ(s.win_error_codes, c.win_errors);
    EXPECT_EQ(s.h_result_codes, c.h_results);
    const std::vector<SeenMessageBox> boxes = watcher.Stop();
    ASSERT_EQ(boxes.size(), c.dialogs.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_NE(boxes[i].text.find(c.dialogs[i]), std::wstring::npos)
          << base::WideToUTF8(boxes[i].text);
    }
    if (c.update_success) {
      EXPECT_EQ(crash_handler::GetCrashHandlerConfig().reporter_dir,
                install_.dir().Append(L"2").Append(L"tray").value() + L"\\");
    }
  }
}

}  // namespace
}  // namespace launcher
