// A pending version switch carried out by the built launcher (the loopback
// build, so the local event server receives its event) from a fresh
// installation per case. Under Wine the launcher runs elevated, so each
// installer run is a direct start of the installer double.
#include <string>
#include <vector>

#include "base/strings/utf_string_conversions.h"
#include "testing/doubles/record_reader.h"
#include "testing/helpers/expected_event.h"
#include "tests/version_switch_fixture.h"

namespace version_switch_test {
namespace {

constexpr wchar_t kNewVersion[] = L"1.3.0";

using testing_util::UntaggedParams;

// A path in double quotes, as UTF-8.
std::string InQuotes(const std::wstring& path) {
  std::string out = "\"";
  out += base::WideToUTF8(path);
  out += '"';
  return out;
}

// The installer cannot run: it is missing at the configured path, or a
// folder stands there. The elevated run (a direct start here) of the folder
// fails with the HRESULT of the Windows error; outside auto-run mode the
// direct start from the installer's folder fails too. Either way the current
// version starts, with neither "--update_launch" nor anything of the new.
TEST_F(VersionSwitchTest, InstallerThatCannotRunStartsTheCurrentVersion) {
  struct Case {
    const char* name;
    bool installer_is_folder;  // else there is nothing at its path
    std::vector<std::wstring> args;
    bool tray;
    const wchar_t* child_args;  // behind the current version's program
    std::string params;
    const char* log_line;
  };
  // Wine answers a folder named as the program with ERROR_INVALID_HANDLE
  // (6); the elevated run reports it as an HRESULT.
  // clang-format off
  const Case cases[] = {
      {"missing", false, {L"--enable_log"}, false, L" --enable_log",
       UntaggedParams("1.2.0", "[3000]", "[]", {0, 1, 1, 1, 0, 1}, "1.3.0",
                      "[]"),
       "Installer not exist!"},
      {"missing, auto-run", false, {L"--enable_log", L"--start_type=autorun"},
       true, L" --enable_log --start_type=autorun",
       UntaggedParams("1.2.0", "[3000]", "[]", {1, 1, 1, 1, 0, 1}, "1.3.0",
                      "[]"),
       "Installer not exist!"},
      {"a folder", true, {L"--enable_log"}, false, L" --enable_log",
       UntaggedParams("1.2.0", "[3008,3002]", "[-2147024890]",
                      {0, 1, 1, 1, 0, 1}, "1.3.0", "[6]"),
       "Version switch before launch failed!"},
      // No direct start follows in auto-run mode.
      {"a folder, auto-run", true, {L"--enable_log", L"--start_type=autorun"},
       true, L" --enable_log --start_type=autorun",
       UntaggedParams("1.2.0", "[3008]", "[-2147024890]", {1, 1, 1, 1, 0, 1},
                      "1.3.0", "[]"),
       "Version switch before launch failed!"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewInstall();
    WriteConfig();
    InstallApp(L"1.2.0", c.tray);
    InstallApp(kNewVersion, c.tray);
    if (c.installer_is_folder) {
      ASSERT_TRUE(testing_util::CreateDirectories(Installer()));
    }

    EXPECT_TRUE(RunLauncher(c.args).empty());

    const base::FilePath current =
        c.tray ? TrayExe(L"1.2.0") : MainExe(L"1.2.0");
    AppRun run;
    ASSERT_TRUE(WaitForAppRun(current, &run));
    // The program stands bare, its path holding no blank.
    ASSERT_EQ(current.value().find(L' '), std::wstring::npos);
    EXPECT_EQ(run.raw_command_line, current.value() + c.child_args);
    EXPECT_FALSE(EverRan(c.tray ? TrayExe(kNewVersion) : MainExe(kNewVersion)));
    EXPECT_EQ(OnlyEventParamsText(), c.params);
    EXPECT_NE(Log().find(c.log_line), std::string::npos) << Log();
  }
}

// An installer at a long path written with the long-path prefix, really
// there. A process keeps its working folder in a buffer of MAX_PATH
// characters, so the direct start from the installer's folder is refused
// with ERROR_DIRECTORY (267), as Windows refuses it (Wine's own start
// overran that buffer and ended the launcher); the elevated run, from the
// launcher's own folder, fails too: Wine starts no program whose path
// reaches MAX_PATH, and answers ERROR_FILE_NOT_FOUND as an HRESULT. The
// current version starts and the one event carries the codes.
TEST_F(VersionSwitchTest,
       LongPrefixedInstallerPathFallsBackToTheCurrentVersion) {
  for (const size_t length : {300u, 600u, 950u}) {
    SCOPED_TRACE(length);
    NewInstall();
    // "\\?\<installation>\<parts>\setup.exe", length characters in all.
    std::wstring folder = L"\\\\?\\" + install_.dir().value();
    const std::wstring leaf = L"\\setup.exe";
    while (folder.size() + leaf.size() < length) {
      const size_t left = length - folder.size() - leaf.size() - 1;
      const size_t part = left <= 100 ? left : (left < 103 ? 50 : 100);
      folder += L"\\" + std::wstring(part, L'i');
    }
    SetInstaller(base::FilePath(folder + leaf));
    ASSERT_EQ(Installer().value().size(), length);
    WriteConfig();
    InstallApp(L"1.2.0", false);
    InstallApp(kNewVersion, false);
    InstallInstaller();

    EXPECT_TRUE(RunLauncher({L"--enable_log"}).empty());

    AppRun run;
    ASSERT_TRUE(WaitForAppRun(MainExe(L"1.2.0"), &run));
    EXPECT_EQ(run.raw_command_line,
              MainExe(L"1.2.0").value() + L" --enable_log");
    EXPECT_FALSE(EverRan(MainExe(kNewVersion)));
    EXPECT_FALSE(EverRan(Installer()));
    EXPECT_EQ(OnlyEventParamsText(),
              UntaggedParams("1.2.0", "[3008,3002]", "[-2147024894]",
                             {0, 1, 1, 1, 0, 1}, "1.3.0", "[267]"));
    EXPECT_NE(Log().find("Version switch before launch failed!"),
              std::string::npos)
        << Log();
  }
}

// The before-launch run takes a while and has ended before the new version
// starts (the new version records whether the run's last act had happened);
// the after-launch run starts only once the event has arrived (it records
// whether the server's request file existed at its start). Neither the
// installer's exit code nor the mode changes the flow.
TEST_F(VersionSwitchTest, SwitchRunsTheInstallerAroundTheNewVersion) {
  struct Case {
    const char* name;
    std::vector<std::wstring> args;
    bool tray;
    int installer_exit;
    const wchar_t* child_args;  // behind the new version's program
  };
  // clang-format off
  const Case cases[] = {
      {"ordinary", {L"--enable_log", L"plain arg", L"--mode=x y"}, false, 0,
       L" --enable_log --mode=\"x y\" --update_launch \"plain arg\""},
      {"auto-run", {L"--start_type=autorun", L"--enable_log"}, true, 0,
       L" --start_type=autorun --enable_log --update_launch"},
      {"installer reports failure", {L"--enable_log"}, false, 5,
       L" --enable_log --update_launch"},
      // Switches whose names are empty or blank stay switches, and none of
      // them becomes the lone "--" that would end the child's switches
      // before "--update_launch".
      {"empty and blank switch names",
       {L"--enable_log", L"-=", L"- =", L"/=", L"--=v", L"x"}, false, 0,
       L" --enable_log --= \"-- =\" --= --=v --update_launch x"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewInstall();
    WriteConfig();
    InstallApp(L"1.2.0", c.tray);
    InstallApp(kNewVersion, c.tray);
    InstallInstaller();
    const base::FilePath new_exe =
        c.tray ? TrayExe(kNewVersion) : MainExe(kNewVersion);
    // Written bare on the new version's command line below.
    ASSERT_EQ(new_exe.value().find(L' '), std::wstring::npos);
    SetInstallerBehaviour("before_launch_ms=1500\nbefore_launch_exit=" +
                          std::to_string(c.installer_exit) +
                          "\nwatch.switch_version_after_launch=" +
                          base::WideToUTF8(NextRequestFile().value()) + "\n");
    WatchFromApp(new_exe, BeforeLaunchDone());

    EXPECT_TRUE(RunLauncher(c.args).empty());

    const auto runs = WaitForInstallerRuns(2);
    ASSERT_EQ(runs.size(), 2u);
    // The elevated run starts it as the launcher's child, in the launcher's
    // working directory.
    const std::string launcher_cwd = base::WideToUTF8(temp_.path().value());
    // The installer's folder holds a blank.
    const std::string installer = InQuotes(Installer().value());
    EXPECT_EQ(runs[0].at("cmd"),
              installer + " --launcher_api=switch_version_before_launch");
    EXPECT_EQ(runs[1].at("cmd"),
              installer + " --launcher_api=switch_version_after_launch");
    EXPECT_EQ(runs[1].at("watched"), "1")
        << "after-launch run started before the event arrived";
    for (const InstallerRun& r : runs) EXPECT_EQ(r.at("cwd"), launcher_cwd);

    // The launcher's own switches come first, then the new one, then the
    // plain arguments.
    AppRun run;
    ASSERT_TRUE(WaitForAppRun(new_exe, &run));
    EXPECT_EQ(run.working_dir, new_exe.DirName().value());
    EXPECT_EQ(run.raw_command_line, new_exe.value() + c.child_args);
    EXPECT_EQ(run.watched, "1")
        << "new version started before the before-launch run had ended";
    EXPECT_FALSE(EverRan(c.tray ? TrayExe(L"1.2.0") : MainExe(L"1.2.0")));

    EXPECT_EQ(OnlyEventParamsText(),
              UntaggedParams("1.2.0", "[]", "[]",
                             {c.tray ? 1 : 0, 1, 1, 1, 1, 1}, "1.3.0", "[]"));
    EXPECT_NE(Log().find("New version launch result: 1"), std::string::npos)
        << Log();
  }
}

// The new version's executable is missing: its codes without a dialog,
// 3003, the current version, then the rollback naming the current version
// (quoted when the name holds a blank), all before the event.
TEST_F(VersionSwitchTest, NewVersionThatFailsIsRolledBack) {
  struct Case {
    const char* name;
    std::wstring cur_version;
    std::vector<std::wstring> args;
    bool tray;
    std::string error_codes;
    const char* rollback_args;  // behind the installer's path
    // The current version's start: around its program, and behind it.
    const wchar_t* quote;
    const wchar_t* child_args;
  };
  // clang-format off
  const Case cases[] = {
      {"ordinary", L"1.2.0", {}, false, "[2001,2000,3003]",
       " --launcher_api=switch_version_rollback --old_version=1.2.0", L"",
       L""},
      {"auto-run", L"1.2.0", {L"--start_type=auto-run"}, true,
       "[2003,2002,3003]",
       " --launcher_api=switch_version_rollback --old_version=1.2.0", L"",
       L" --start_type=auto-run"},
      {"blank in the current version", L"1.2 beta", {}, false,
       "[2001,2000,3003]",
       " --launcher_api=switch_version_rollback --old_version=\"1.2 beta\"",
       L"\"", L""},
  };
  // clang-format on
  ASSERT_EQ(temp_.path().value().find(L' '), std::wstring::npos);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewInstall(nullptr, c.cur_version);
    WriteConfig();
    InstallApp(c.cur_version, c.tray);
    InstallInstaller();

    // A dialog would be for the new version: the current one starts.
    EXPECT_TRUE(RunLauncher(c.args).empty());

    const auto runs = WaitForInstallerRuns(2);
    ASSERT_EQ(runs.size(), 2u);
    const std::string installer = InQuotes(Installer().value());
    EXPECT_EQ(runs[0].at("cmd"),
              installer + " --launcher_api=switch_version_before_launch");
    EXPECT_EQ(runs[1].at("cmd"), installer + c.rollback_args);
    // The rollback is started before the event is posted; it is not waited
    // for, so what the run itself sees may come after the event: its
    // process's creation time is what tells.
    const auto requests = server_.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_LT(std::stoll(runs[1].at("created")), requests.back().received_ms)
        << "rollback started after the event";
    EXPECT_EQ(runs[1].at("cwd"), base::WideToUTF8(temp_.path().value()));

    const base::FilePath current =
        c.tray ? TrayExe(c.cur_version) : MainExe(c.cur_version);
    AppRun run;
    ASSERT_TRUE(WaitForAppRun(current, &run));
    EXPECT_EQ(run.raw_command_line,
              c.quote + current.value() + c.quote + c.child_args);
    // ERROR_DIRECTORY from the failed start of the new version: its folder,
    // the start's working folder, is missing.
    EXPECT_EQ(
        OnlyEventParamsText(),
        UntaggedParams(base::WideToUTF8(c.cur_version), c.error_codes, "[]",
                       {c.tray ? 1 : 0, 1, 1, 1, 0, 1}, "1.3.0", "[267]"));
  }
}

// A relative installer path is used as the configuration gives it: it
// resolves against the launcher's working folder, as the check that the
// installer exists does, and never against the launcher's own folder, where
// another installer stands here.
TEST_F(VersionSwitchTest,
       RelativeInstallerPathResolvesAgainstTheWorkingFolder) {
  // The launcher runs in temp_, the installation is a folder in it.
  const std::wstring relative =
      install_.dir().BaseName().value() + L"\\installer dir\\setup.exe";
  ASSERT_EQ(temp_.path().Append(relative), Installer());
  ASSERT_TRUE(install_.WriteConfig({.cur_path = L"1.2.0",
                                    .need_update = true,
                                    .new_path = L"1.3.0",
                                    .installer_path = relative}));
  InstallApp(L"1.2.0", false);
  InstallApp(kNewVersion, false);
  InstallInstaller();
  const base::FilePath other = install_.dir().Append(relative);
  ASSERT_TRUE(testing_util::TestInstallation::AddInstaller(other));

  EXPECT_TRUE(RunLauncher({L"--enable_log"}).empty());

  const auto runs = WaitForInstallerRuns(2);
  ASSERT_EQ(runs.size(), 2u);
  const std::string installer = InQuotes(relative);
  EXPECT_EQ(runs[0].at("cmd"),
            installer + " --launcher_api=switch_version_before_launch");
  EXPECT_EQ(runs[1].at("cmd"),
            installer + " --launcher_api=switch_version_after_launch");
  for (const InstallerRun& r : runs)
    EXPECT_EQ(r.at("cwd"), base::WideToUTF8(temp_.path().value()));
  // Both installer runs of the flow are accounted for above.
  EXPECT_FALSE(double_record::Record::Read(other).exists());
  EXPECT_EQ(
      OnlyEventParamsText(),
      UntaggedParams("1.2.0", "[]", "[]", {0, 1, 1, 1, 1, 1}, "1.3.0", "[]"));
}

// Both versions' main executables are there but are no programs: the new
// one fails without a dialog, the current one with it, the rollback follows,
// and each failed start leaves its Windows error code.
TEST_F(VersionSwitchTest, NeitherVersionStarts) {
  WriteConfig();
  for (const wchar_t* version : {L"1.2.0", kNewVersion}) {
    ASSERT_TRUE(testing_util::CreateDirectories(MainExe(version).DirName()));
    ASSERT_TRUE(
        testing_util::WriteStringToFile(MainExe(version), "not a program"));
  }
  InstallInstaller();

  const auto boxes = RunLauncher({L"--enable_log"});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, L"Error: Program failed to start!\n");
  // 193: ERROR_BAD_EXE_FORMAT, once for each version.
  EXPECT_EQ(OnlyEventParamsText(),
            UntaggedParams("1.2.0", "[2001,3003,2001]", "[]",
                           {0, 1, 0, 1, 0, 1}, "1.3.0", "[193,193]"));
  const auto runs = WaitForInstallerRuns(2);
  ASSERT_EQ(runs.size(), 2u);
  const std::string installer = base::WideToUTF8(Installer().value());
  EXPECT_EQ(
      runs[0].at("cmd"),
      "\"" + installer + "\" --launcher_api=switch_version_before_launch");
  EXPECT_EQ(runs[1].at("cmd"), "\"" + installer +
                                   "\" --launcher_api=switch_version_rollback "
                                   "--old_version=1.2.0");
}

}  // namespace
}  // namespace version_switch_test
