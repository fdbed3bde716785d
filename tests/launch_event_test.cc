// The launch-complete event as the loopback event server receives it from
// a built launcher (stovrel_launcher_loopback.exe: the shipping launcher's
// sources with both event hosts set to "localhost"), run from a fresh
// installation folder per case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/command_line.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/scoped_handle.h"
#include "testing/doubles/event_server.h"
#include "testing/doubles/record_reader.h"
#include "testing/helpers/expected_event.h"
#include "testing/helpers/message_box_watcher.h"
#include "testing/helpers/test_installation.h"
#include "testing/helpers/test_util.h"

namespace {

using testing_util::AppNameForTest;
using testing_util::CreateDirectories;
using testing_util::EventServer;
using testing_util::LauncherBuild;
using testing_util::ScopedTempDir;
using testing_util::TestInstallation;
using testing_util::UntaggedParams;

constexpr wchar_t kMutexPrefix[] = L"{b45ca6b9-280d-4ef4-afb8-e6355e8a13f3}-";

class LaunchEventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start()) << server_.error();
    NewInstall(nullptr);
  }
  // The next case's server takes the port this one frees.
  void TearDown() override { EXPECT_TRUE(server_.Stop()) << server_.error(); }

  // A fresh installation with the loopback launcher, stamped with tag
  // unless it is null, under an application name of its own.
  void NewInstall(const char* tag) {
    ++installs_;
    install_ = TestInstallation(temp_.path().Append(std::to_wstring(installs_)),
                                AppNameForTest(L"event_app_", installs_));
    ASSERT_TRUE(install_.AddLauncher(LauncherBuild::kLoopback, tag));
  }

  base::FilePath Launcher() const { return install_.launcher(); }
  void WriteConfig() {
    ASSERT_TRUE(install_.WriteConfig({.cur_path = L"1.2.0"}));
  }
  void InstallApp(bool tray) {
    ASSERT_TRUE(tray ? install_.AddTray(L"1.2.0") : install_.AddMain(L"1.2.0"));
  }

  // Starts the launcher in job, which ends it and all it started should the
  // case end early, so that nothing of it posts into a later case's server.
  base::Process Start(testing_util::ScopedJob& job,
                      const std::vector<std::wstring>& args) {
    base::CommandLine cmd(Launcher());
    for (const std::wstring& arg : args) cmd.AppendArgNative(arg);
    base::Process process =
        testing_util::StartProcess({.command_line = cmd.GetCommandLineString(),
                                    .working_dir = temp_.path(),
                                    .job = &job});
    EXPECT_TRUE(process.IsValid()) << job.error();
    return process;
  }

  // Runs the launcher to its end, closing any message box it shows, and
  // waits until every process it started has ended too. Returns the boxes
  // it showed.
  std::vector<testing_util::SeenMessageBox> RunLauncher(
      const std::vector<std::wstring>& args) {
    testing_util::MessageBoxWatcher watcher(::GetCurrentProcessId());
    testing_util::ScopedJob job;
    base::Process process = Start(job, args);
    if (!process.IsValid()) return watcher.Stop();
    watcher.SetProcessId(::GetProcessId(process.Handle()));
    DWORD exit_code = 0;
    EXPECT_TRUE(job.WaitForExit(process, &exit_code)) << job.error();
    EXPECT_EQ(exit_code, 0u);
    EXPECT_TRUE(job.WaitUntilEmpty()) << job.error();
    return watcher.Stop();
  }

  // After a run whose start failed as for a missing program: the dialog
  // "Program not found!" when dialog is set, else none, and the server's
  // requests numbering requests, the last one with params.
  void ExpectMissingProgramReported(
      const std::vector<testing_util::SeenMessageBox>& boxes, bool dialog,
      size_t requests, const std::string& params) const {
    if (dialog) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].text.find(L"Program not found!"), std::wstring::npos)
          << base::WideToUTF8(boxes[0].text);
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    const auto bodies = Bodies();
    ASSERT_EQ(bodies.size(), requests);
    EXPECT_EQ(bodies.back()["events"][0]["params"], params);
  }

  // After a run of an untagged launcher whose configuration was refused: the
  // one dialog "Error: " and message, and the server's requests numbering
  // requests, the last one with error_codes.
  void ExpectConfigurationRefused(
      const std::vector<testing_util::SeenMessageBox>& boxes,
      const std::wstring& message, const std::string& error_codes,
      size_t requests) const {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Error: " + message + L"\n");
    const auto bodies = Bodies();
    ASSERT_EQ(bodies.size(), requests);
    EXPECT_EQ(
        bodies.back()["events"][0]["params"],
        UntaggedParams("", error_codes, "[]", {0, 0, 0, 0, 0, 0}, "", "[]"));
  }

  // The decoded bodies the server has received.
  std::vector<nlohmann::json> Bodies() const {
    std::vector<nlohmann::json> bodies;
    for (const auto& request : server_.Requests()) {
      EXPECT_EQ(request.path, "/v1/json");
      EXPECT_EQ(request.HeaderValues("Content-Type"),
                std::vector<std::string>{"application/json"});
      bodies.push_back(nlohmann::json::parse(request.body, nullptr, false));
    }
    return bodies;
  }

  EventServer server_;
  ScopedTempDir temp_;
  int installs_ = 0;
  TestInstallation install_;
};

TEST_F(LaunchEventTest, EachStartReportsItsOutcomeOnce) {
  struct Case {
    const char* name;
    const char* tag;  // null: none
    std::vector<std::wstring> args;
    bool main_installed;
    bool tray_installed;
    std::string params;
    int64_t header_app_id;
  };
  // clang-format off
  const Case cases[] = {
      {"ordinary start", nullptr, {L"--x"}, true, false,
       UntaggedParams("1.2.0", "[]", "[]", {0, 1, 1, 0, 0, 0},
                      "", "[]"), 430651},
      {"auto-run start", nullptr, {L"--start_type=autorun"}, false, true,
       UntaggedParams("1.2.0", "[]", "[]", {1, 1, 1, 0, 0, 0},
                      "", "[]"), 430651},
      // ERROR_DIRECTORY: the tray folder, the start's working folder, is
      // missing too.
      {"tray missing", nullptr, {L"--start_type=auto_run"}, true, false,
       UntaggedParams("1.2.0", "[2003,2002]", "[]", {1, 1, 0, 0, 0, 0},
                      "", "[267]"), 430651},
      // The tag's app id goes into the params; the overseas flag picks the
      // overseas event identity (both hosts are loopback here).
      {"tagged overseas", R"({"app_id": 77, "oversea": true})", {}, true, false,
       R"({"app_id":77,"constants_error_codes":"[]","cur_app_version":"1.2.0",)"
       R"("error_codes":"[]","h_result_codes":"[]","is_auto_run":0,)"
       R"("is_init_success":1,"is_launch_success":1,"is_update":0,)"
       R"("is_update_success":0,"need_update":0,"new_app_version":"",)"
       R"("win_error_codes":"[]"})",
       423531},
  };
  // clang-format on
  size_t expected_requests = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewInstall(c.tag);
    WriteConfig();
    if (c.main_installed) InstallApp(false);
    if (c.tray_installed) InstallApp(true);
    RunLauncher(c.args);

    const auto bodies = Bodies();
    ASSERT_EQ(bodies.size(), ++expected_requests);
    const nlohmann::json& body = bodies.back();
    ASSERT_FALSE(body.is_discarded());
    ASSERT_EQ(body["events"].size(), 1u);
    EXPECT_EQ(body["events"][0]["event"], "shell_launcher_launch_complete");
    EXPECT_EQ(body["events"][0]["params"], c.params);
    EXPECT_EQ(body["header"]["app_id"], c.header_app_id);
    EXPECT_EQ(body["header"]["app_name"], "stovrel_project_launcher");
    EXPECT_EQ(body["header"]["app_version"], "1.0.0");
    EXPECT_EQ(body["header"]["app_channel"], "");
    EXPECT_EQ(body["header"]["os_name"], "windows");
    // The same device id text twice; the number is its hash.
    const nlohmann::json& guid = body["header"]["custom"]["guid"];
    EXPECT_EQ(body["user"]["user_unique_id"], guid);
    EXPECT_EQ(body["user"]["user_is_login"], false);
  }
}

// The event follows the dialog: nothing is posted while it is open.
TEST_F(LaunchEventTest, UnreadableConfigurationReportsAfterTheDialog) {
  testing_util::ScopedJob job;
  base::Process process = Start(job, {});
  ASSERT_TRUE(process.IsValid());
  const DWORD pid = ::GetProcessId(process.Handle());

  HWND box = nullptr;
  ASSERT_TRUE(testing_util::WaitFor(
      [&] {
        box = nullptr;
        for (HWND window =
                 ::FindWindowExW(nullptr, nullptr, L"#32770", nullptr);
             window && !box;
             window = ::FindWindowExW(nullptr, window, L"#32770", nullptr)) {
          DWORD owner = 0;
          ::GetWindowThreadProcessId(window, &owner);
          if (owner == pid && ::IsWindowVisible(window)) box = window;
        }
        return box != nullptr;
      },
      30000));
  // The launcher's post is synchronous and the server records a request
  // before it answers it, so an event sent before the dialog would be on
  // record by the time the box shows; the dialog blocks the thread that
  // posts.
  EXPECT_TRUE(server_.Requests().empty()) << "posted before the dialog closed";

  // Cancel: no download page.
  ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(box, IDCANCEL)));
  DWORD exit_code = 0;
  ASSERT_TRUE(job.WaitForExit(process, &exit_code)) << job.error();
  EXPECT_EQ(exit_code, 0u);

  const auto bodies = Bodies();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0]["events"][0]["params"],
            UntaggedParams("", "[1003]", "[]", {0, 0, 0, 0, 0, 0}, "", "[]"));
}

// A double quote in a configured name would end the program element of the
// child's command line early and leave the rest as arguments. Nothing is
// started, not even the program the name begins with (installed here), and
// the run reports a program that cannot be started: the Windows error
// ERROR_INVALID_NAME, then the codes of a missing program, with the dialog
// outside auto-run mode.
TEST_F(LaunchEventTest, QuoteInAConfiguredNameStartsNothing) {
  struct Case {
    const char* name;
    const char* app_name_tail;  // behind the application name of the case
    const char* cur_path;       // as written in the JSON text
    std::vector<std::wstring> args;
    std::string params;
    bool dialog;
  };
  // clang-format off
  const Case cases[] = {
      {"in the application name", R"(\" --injected)", "1.0", {},
       UntaggedParams("1.0", "[2001,2000]", "[]", {0, 1, 0, 0, 0, 0},
                      "", "[123]"), true},
      {"in the application name, auto-run", R"(\" --injected)", "1.0",
       {L"--start_type=autorun"},
       UntaggedParams("1.0", "[2003,2002]", "[]", {1, 1, 0, 0, 0, 0},
                      "", "[123]"), false},
      {"in the version", "", R"(1.0\" --x)", {},
       UntaggedParams(R"(1.0\" --x)", "[2001,2000]", "[]", {0, 1, 0, 0, 0, 0},
                      "", "[123]"),
       true},
  };
  // clang-format on
  size_t expected_requests = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewInstall(nullptr);
    ASSERT_TRUE(install_.WriteConfigText(
        "{\"app_name\":\"" + install_.app_name_utf8() + c.app_name_tail +
        "\",\"cur_path\":\"" + c.cur_path + "\"}"));
    // What a command line cut at the quote would name.
    const base::FilePath version = install_.dir().Append(L"1.0");
    const base::FilePath cut_names[] = {
        version.Append(install_.app_name() + L".exe"),
        version.Append(L"tray").Append(install_.app_name() + L".exe")};
    for (const base::FilePath& exe : cut_names)
      ASSERT_TRUE(TestInstallation::AddTestApp(exe));

    // Waits until the launcher's whole process tree has ended: a program
    // it started would have left its record by then.
    const auto boxes = RunLauncher(c.args);
    for (const base::FilePath& exe : cut_names) {
      EXPECT_FALSE(double_record::Record::Read(exe).exists())
          << base::WideToUTF8(exe.value()) << " ran";
    }

    ExpectMissingProgramReported(boxes, c.dialog, ++expected_requests,
                                 c.params);
  }
}

// An application name that makes the program's path longer than Windows
// starts a program from: the start is refused before any process is made,
// with the Windows error ERROR_FILENAME_EXCED_RANGE (206), then the codes
// of a missing program, with the dialog outside auto-run mode. The launcher
// itself ends as after any failed start, with exit code 0.
TEST_F(LaunchEventTest, OverlongProgramPathIsAFailedStart) {
  struct Case {
    const char* name;
    std::vector<std::wstring> args;
    std::string params;
    bool dialog;
  };
  // clang-format off
  const Case cases[] = {
      {"ordinary", {},
       UntaggedParams("1.0", "[2001,2000]", "[]", {0, 1, 0, 0, 0, 0},
                      "", "[206]"), true},
      {"auto-run", {L"--start_type=autorun"},
       UntaggedParams("1.0", "[2003,2002]", "[]", {1, 1, 0, 0, 0, 0},
                      "", "[206]"), false},
  };
  // clang-format on
  size_t expected_requests = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewInstall(nullptr);
    const std::string app_name =
        install_.app_name_utf8() +
        std::string(1000 - install_.app_name().size(), 'n');
    ASSERT_TRUE(install_.WriteConfigText("{\"app_name\":\"" + app_name +
                                         "\",\"cur_path\":\"1.0\"}"));
    ASSERT_TRUE(
        CreateDirectories(install_.dir().Append(L"1.0").Append(L"tray")));

    const auto boxes = RunLauncher(c.args);  // exit code 0, checked there
    ExpectMissingProgramReported(boxes, c.dialog, ++expected_requests,
                                 c.params);
  }
}

// A configuration of over 1 GiB that is no JSON: read whole, refused with
// the parser's code after the dialog, and reported once.
TEST_F(LaunchEventTest, GigabyteConfigurationReportsOnce) {
  ASSERT_TRUE(testing_util::WriteSparseFile(install_.ConfigPath(), "",
                                            (1ull << 30) + 1, ""));
  RunLauncher({});
  const auto bodies = Bodies();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0]["events"][0]["params"],
            UntaggedParams("", "[1]", "[]", {0, 0, 0, 0, 0, 0}, "", "[]"));
}

// A configuration that is no JSON: the parser's message in the dialog, as
// the line and column it gives for text saved with carriage returns only,
// and its code 1 in the event.
TEST_F(LaunchEventTest, ConfigurationThatIsNoJson) {
  // clang-format off
  const struct {
    const char* name;
    const char* json;
    const wchar_t* message;
  } cases[] = {
      {"key in single quotes", "{'app_name':'app'}",
       L"Line: 1, column: 2, Dictionary keys must be quoted."},
      {"lines ended by carriage returns",
       "{\r  \"app_name\": \"app\",\r  \"cur_path\": \"1.2.0\",\r}",
       L"Line: 3, column: 22, Trailing comma not allowed."},
  };
  // clang-format on
  size_t expected_requests = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewInstall(nullptr);
    InstallApp(false);
    ASSERT_TRUE(install_.WriteConfigText(c.json));
    ExpectConfigurationRefused(RunLauncher({}), c.message, "[1]",
                               ++expected_requests);
  }
}

TEST_F(LaunchEventTest, RunRefusedByTheMutexReportsNothing) {
  WriteConfig();
  InstallApp(false);
  base::win::ScopedHandle held(::CreateMutexW(
      nullptr, TRUE, (kMutexPrefix + install_.app_name()).c_str()));
  ASSERT_TRUE(held.is_valid());
  RunLauncher({});
  EXPECT_TRUE(server_.Requests().empty());
  held.reset();

  // The same installation reports once the mutex is free.
  RunLauncher({});
  EXPECT_EQ(server_.Requests().size(), 1u);
}

// A configuration file that is there but cannot be read: its code goes into
// the event after the dialog with its message.
TEST_F(LaunchEventTest, ConfigurationThatCannotBeRead) {
  // clang-format off
  const struct {
    const char* name;
    // A folder in the file's place (the system refuses access), else a host
    // link to the loopback device's link speed, a file of 4096 bytes that
    // opens but whose reading fails (EINVAL: the loopback has no speed).
    bool folder;
    const wchar_t* message;
    const char* error_codes;
  } cases[] = {
      {"folder", true, L"Access denied.", "[1000]"},
      {"read fails", false, L"Can't read file.", "[1001]"},
  };
  // clang-format on
  size_t expected_requests = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewInstall(nullptr);
    InstallApp(false);
    const base::FilePath config = install_.ConfigPath();
    if (c.folder) {
      ASSERT_TRUE(CreateDirectories(config));
    } else {
      std::string error;
      ASSERT_TRUE(testing_util::CreateHostSymlink(
          config, "/sys/class/net/lo/speed", &error))
          << error;
    }
    ExpectConfigurationRefused(RunLauncher({}), c.message, c.error_codes,
                               ++expected_requests);
  }
}

}  // namespace
