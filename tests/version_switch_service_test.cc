// The version switch of a launcher without elevation: every installer run
// goes through the elevation service (the registered COM local server
// double), and the launcher's own direct start stands in when the service
// fails, outside auto-run mode only.
#include <string>
#include <vector>

#include "base/strings/utf_string_conversions.h"
#include "testing/doubles/elevation_test_support.h"
#include "testing/doubles/record_reader.h"
#include "tests/version_switch_fixture.h"

namespace version_switch_test {
namespace {

constexpr wchar_t kNewVersion[] = L"1.3.0";

// The "cmd=" lines of the service double's record, one per call.
std::vector<std::string> ServiceCalls(const base::FilePath& record) {
  return double_record::Record::ReadFile(record).ValuesOf("cmd");
}

TEST_F(VersionSwitchTest, NotElevatedSwitchGoesThroughTheService) {
  struct Case {
    const char* name;
    std::wstring server_args;
    std::vector<std::wstring> args;
    bool tray;
    // What the event says.
    int update_success;
    std::string error_codes;
    std::string h_result_codes;
    // Whether the launcher started the installer itself, from its folder.
    bool direct_starts;
    // Behind the program of the application's start.
    const wchar_t* child_args;
    // Whether the service is handed the runs at all.
    bool service_runs = true;
  };
  // clang-format off
  const Case cases[] = {
      // The service runs both steps; the installer's exit code is not read.
      {"accepted", L"", {L"--enable_log"}, false, 1, "[]", "[]", false,
       L" --enable_log --update_launch"},
      {"refused", L"--fail=0x80070005", {L"--enable_log"}, false, 1, "[3008]",
       "[-2147024891]", true, L" --enable_log --update_launch"},
      {"success without a process", L"--no_process", {L"--enable_log"}, false,
       1, "[3008]", "[0]", true, L" --enable_log --update_launch"},
      // Refused proxy settings fail the run before the service gets it.
      {"proxy settings refused", L"--refuse_blanket=0x80004001",
       {L"--enable_log"}, false, 1, "[3008]", "[-2147467263]", true,
       L" --enable_log --update_launch", false},
      // No start with the launcher's own rights in auto-run mode: the
      // switch fails and the current version starts.
      {"refused in auto-run", L"--fail=0x80070005",
       {L"--enable_log", L"--start_type=autorun"}, true, 0, "[3008]",
       "[-2147024891]", false, L" --enable_log --start_type=autorun"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const base::FilePath service_record = temp_.path().Append(
        L"service_" + std::to_wstring(installs_ + 1) + L".txt");
    testing_util::RegisteredElevationService service(service_record,
                                                     c.server_args);
    ASSERT_TRUE(service.ok());
    NewInstall(
        ("{\"cls_id\":\"" + base::WideToUTF8(service.clsid()) + "\"}").c_str());
    WriteConfig();
    InstallApp(L"1.2.0", c.tray);
    InstallApp(kNewVersion, c.tray);
    InstallInstaller();
    const base::FilePath new_exe =
        c.tray ? TrayExe(kNewVersion) : MainExe(kNewVersion);
    SetInstallerBehaviour("before_launch_ms=1000\nbefore_launch_exit=3\n");
    WatchFromApp(new_exe, BeforeLaunchDone());

    EXPECT_TRUE(RunLauncherNotElevated(c.args).empty());

    const nlohmann::json params = OnlyEventParams();
    ASSERT_TRUE(params.is_object());
    EXPECT_EQ(params["is_update"], 1);
    EXPECT_EQ(params["is_launch_success"], 1);
    EXPECT_EQ(params["is_update_success"], c.update_success);
    EXPECT_EQ(params["error_codes"], c.error_codes);
    EXPECT_EQ(params["h_result_codes"], c.h_result_codes);
    EXPECT_EQ(params["win_error_codes"], "[]");

    // The installer's folder holds a blank; the programs of the application
    // stand bare.
    std::string before_launch = "\"";
    before_launch += base::WideToUTF8(Installer().value());
    std::string after_launch = before_launch;
    before_launch += "\" --launcher_api=switch_version_before_launch";
    after_launch += "\" --launcher_api=switch_version_after_launch";
    ASSERT_EQ(install_.dir().value().find(L' '), std::wstring::npos);
    const std::vector<std::string> calls = ServiceCalls(service_record);
    if (c.update_success) {
      // Before and after launch, both offered to the service first.
      std::vector<std::string> offered;
      if (c.service_runs) offered = {before_launch, after_launch};
      EXPECT_EQ(calls, offered);
      const auto runs = WaitForInstallerRuns(2);
      ASSERT_EQ(runs.size(), 2u);
      EXPECT_EQ(runs[0].at("cmd"), before_launch);
      EXPECT_EQ(runs[1].at("cmd"), after_launch);
      if (c.direct_starts) {
        for (const InstallerRun& r : runs) {
          EXPECT_EQ(r.at("cwd"),
                    base::WideToUTF8(Installer().DirName().value()));
        }
      }
      AppRun run;
      ASSERT_TRUE(WaitForAppRun(new_exe, &run));
      EXPECT_EQ(run.raw_command_line, new_exe.value() + c.child_args);
      EXPECT_EQ(run.watched, "1")
          << "new version started before the before-launch run had ended";
      EXPECT_FALSE(EverRan(c.tray ? TrayExe(L"1.2.0") : MainExe(L"1.2.0")));
    } else {
      EXPECT_EQ(calls, std::vector<std::string>{before_launch});
      EXPECT_FALSE(EverRan(Installer()));
      const base::FilePath current =
          c.tray ? TrayExe(L"1.2.0") : MainExe(L"1.2.0");
      AppRun run;
      ASSERT_TRUE(WaitForAppRun(current, &run));
      EXPECT_EQ(run.raw_command_line, current.value() + c.child_args);
      EXPECT_FALSE(EverRan(new_exe));
      EXPECT_NE(Log().find("Version switch before launch failed!"),
                std::string::npos)
          << Log();
    }
    if (!c.service_runs) {
      EXPECT_NE(Log().find("fail to set proxy blanket, hr = -2147467263"),
                std::string::npos)
          << Log();
    }
    if (c.h_result_codes == "[-2147024891]") {
      EXPECT_NE(Log().find("fail to run elevated command line, hr = "
                           "-2147024891"),
                std::string::npos)
          << Log();
    }
  }
}

// The installer double's command line for one verb, as the service gets it.
std::string InstallerCall(const base::FilePath& installer, const char* verb) {
  const std::string path = base::WideToUTF8(installer.value());
  return "\"" + path + "\" " + verb;
}

// The event of a run whose switch failed and whose current version started.
void ExpectFailedSwitch(const nlohmann::json& params, const char* error_codes,
                        const char* h_result_codes,
                        const char* win_error_codes) {
  ASSERT_TRUE(params.is_object()) << params.dump();
  EXPECT_EQ(params["is_update"], 1);
  EXPECT_EQ(params["is_launch_success"], 1);
  EXPECT_EQ(params["is_update_success"], 0);
  EXPECT_EQ(params["error_codes"], error_codes);
  EXPECT_EQ(params["h_result_codes"], h_result_codes);
  EXPECT_EQ(params["win_error_codes"], win_error_codes);
}

std::string ServiceTag(
    const testing_util::RegisteredElevationService& service) {
  return "{\"cls_id\":\"" + base::WideToUTF8(service.clsid()) + "\"}";
}

// The service refuses every run. The launcher's own start of the installer
// works for the before-launch run, which then takes the installer away, so
// that after the new version failed, the rollback's start fails as well:
// 3005 after its Windows error code.
TEST_F(VersionSwitchTest, RollbackThatCannotStartAfterTheServiceRefused) {
  const base::FilePath record = temp_.path().Append(L"service.txt");
  testing_util::RegisteredElevationService service(record,
                                                   L"--fail=0x80070005");
  ASSERT_TRUE(service.ok());
  NewInstall(ServiceTag(service).c_str());
  WriteConfig();
  InstallApp(L"1.2.0", false);
  InstallInstaller();
  SetInstallerBehaviour("before_launch_moves_away=1\n");

  EXPECT_TRUE(RunLauncherNotElevated({L"--enable_log"}).empty());

  // ERROR_DIRECTORY: the new version's folder, the start's working folder,
  // is missing; ERROR_FILE_NOT_FOUND: the installer is gone.
  ExpectFailedSwitch(OnlyEventParams(), "[3008,2001,2000,3003,3008,3005]",
                     "[-2147024891,-2147024891]", "[267,2]");
  const std::string before_launch =
      InstallerCall(Installer(), "--launcher_api=switch_version_before_launch");
  EXPECT_EQ(
      ServiceCalls(record),
      (std::vector<std::string>{
          before_launch, InstallerCall(Installer(),
                                       "--launcher_api=switch_version_rollback "
                                       "--old_version=1.2.0")}));
  // Only the before-launch run took place.
  const auto runs = WaitForInstallerRuns(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].at("cmd"), before_launch);
  AppRun run;
  EXPECT_TRUE(WaitForAppRun(MainExe(L"1.2.0"), &run));
}

// The service starts the before-launch run but hands back a handle without
// the right to wait on it: the wait fails, which fails the switch without a
// code of its own, and the current version starts instead.
TEST_F(VersionSwitchTest, BeforeLaunchRunThatCannotBeWaitedFor) {
  const base::FilePath record = temp_.path().Append(L"service.txt");
  testing_util::RegisteredElevationService service(
      record, L"--handle_access=0x1000");  // PROCESS_QUERY_LIMITED_INFORMATION
  ASSERT_TRUE(service.ok());
  NewInstall(ServiceTag(service).c_str());
  WriteConfig();
  InstallApp(L"1.2.0", false);
  InstallApp(kNewVersion, false);
  InstallInstaller();

  EXPECT_TRUE(RunLauncherNotElevated({L"--enable_log"}).empty());

  ExpectFailedSwitch(OnlyEventParams(), "[]", "[]", "[]");
  EXPECT_NE(Log().find("Version switch before launch failed!"),
            std::string::npos)
      << Log();
  EXPECT_EQ(ServiceCalls(record),
            std::vector<std::string>{InstallerCall(
                Installer(), "--launcher_api=switch_version_before_launch")});
  AppRun run;
  ASSERT_TRUE(WaitForAppRun(MainExe(L"1.2.0"), &run));
  EXPECT_EQ(run.raw_command_line, MainExe(L"1.2.0").value() + L" --enable_log");
  EXPECT_FALSE(EverRan(MainExe(kNewVersion)));
}

}  // namespace
}  // namespace version_switch_test
