/*
 * Sets up and drives each version-switch case: SetUp starts the event server and makes a first
 * installation, and every NewInstall gives a fresh folder and application name and notes how many
 * events the server already holds, so that the event checks look only at the current installation.
 * Cases then write the config, place the doubles and their behaviour files, run the launcher
 * inside a job while closing its message boxes, and read what the doubles, the server and the log
 * recorded. RunLauncherWithToken sets tree_ended_, which EverRan relies on, so EverRan means
 * something only after a launcher run.
 */
#include "tests/version_switch_fixture.h"

#include "base/command_line.h"
#include "base/strings/utf_string_conversions.h"
#include "testing/doubles/elevation_test_support.h"
#include "testing/doubles/record_reader.h"

namespace version_switch_test {

namespace {

using double_record::Record;
using testing_util::ReadFileToString;
using testing_util::WriteStringToFile;

// The version the pending switch leads to, written as new_path.
constexpr wchar_t kNewVersion[] = L"1.3.0";
// How long a launcher run may take.
constexpr DWORD kLauncherWaitMs = 60000;

}  // namespace

// The server must be running before NewInstall, which reads its request count.
void VersionSwitchTest::SetUp() {
  ASSERT_TRUE(server_.Start()) << server_.error();
  NewInstall();
}

void VersionSwitchTest::NewInstall(const char* tag,
                                   const std::wstring& cur_version) {
  // The counter names each installation's folder: the second installation lives in "<temp>\2".
  ++installs_;
  // An application name of its own: parallel tests never share a mutex.
  install_ = testing_util::TestInstallation(
      temp_.path().Append(std::to_wstring(installs_)),
      testing_util::AppNameForTest(L"switch_app_", installs_));
  cur_version_ = cur_version;
  // Events at this index and later belong to this installation: with 3 requests already received,
  // its event is requests[3].
  events_before_ = server_.Requests().size();
  // Reset for every installation, so a path set by SetInstaller lasts only until the next
  // NewInstall.
  installer_ = install_.dir().Append(L"installer dir").Append(L"setup.exe");
  ASSERT_TRUE(
      install_.AddLauncher(testing_util::LauncherBuild::kLoopback, tag));
}

void VersionSwitchTest::WriteConfig() {
  ASSERT_TRUE(install_.WriteConfig({.cur_path = cur_version_,
                                    .need_update = true,
                                    .new_path = kNewVersion,
                                    .installer_path = Installer().value()}));
}

void VersionSwitchTest::InstallApp(const std::wstring& version, bool tray) {
  ASSERT_TRUE(tray ? install_.AddTray(version) : install_.AddMain(version));
}

void VersionSwitchTest::InstallInstaller() {
  ASSERT_TRUE(testing_util::TestInstallation::AddInstaller(Installer()));
}

void VersionSwitchTest::SetInstallerBehaviour(const std::string& lines) {
  // The double reads its behaviour from the file beside it, "<installer>.behaviour".
  ASSERT_TRUE(WriteStringToFile(
      base::FilePath(Installer().value() + L".behaviour"), lines));
}

void VersionSwitchTest::WatchFromApp(const base::FilePath& exe,
                                     const base::FilePath& file) {
  // Replaces any earlier behaviour file of exe with the single watch line.
  ASSERT_TRUE(
      WriteStringToFile(base::FilePath(exe.value() + L".behaviour"),
                        "watch=" + base::WideToUTF8(file.value()) + "\n"));
}

base::FilePath VersionSwitchTest::Launcher() const {
  return install_.launcher();
}
base::FilePath VersionSwitchTest::Installer() const { return installer_; }
base::FilePath VersionSwitchTest::MainExe(const std::wstring& version) const {
  return install_.MainExe(version);
}
base::FilePath VersionSwitchTest::TrayExe(const std::wstring& version) const {
  return install_.TrayExe(version);
}
base::FilePath VersionSwitchTest::BeforeLaunchDone() const {
  return base::FilePath(Installer().value() + L".before_launch_done");
}

std::wstring VersionSwitchTest::LauncherCommandLine(
    const std::vector<std::wstring>& args) const {
  base::CommandLine cmd(Launcher());
  for (const std::wstring& arg : args) cmd.AppendArgNative(arg);
  return cmd.GetCommandLineString();
}

std::vector<testing_util::SeenMessageBox> VersionSwitchTest::RunLauncher(
    const std::vector<std::wstring>& args) {
  return RunLauncherWithToken(args, nullptr);
}

std::vector<testing_util::SeenMessageBox>
VersionSwitchTest::RunLauncherNotElevated(
    const std::vector<std::wstring>& args) {
  // Without such a token the case is failed and no launcher runs, with no boxes returned.
  const base::win::ScopedHandle token = testing_util::NotElevatedToken();
  EXPECT_TRUE(token.is_valid()) << "no token without elevation";
  if (!token.is_valid()) return {};
  return RunLauncherWithToken(args, token.get());
}

std::vector<testing_util::SeenMessageBox>
VersionSwitchTest::RunLauncherWithToken(const std::vector<std::wstring>& args,
                                        HANDLE token) {
  // Cleared first, so a run that fails to start or times out leaves EverRan's check failing.
  tree_ended_ = false;
  testing_util::MessageBoxWatcher watcher(::GetCurrentProcessId());
  testing_util::ScopedJob job;
  base::Process process =
      testing_util::StartProcess({.command_line = LauncherCommandLine(args),
                                  .working_dir = temp_.path(),
                                  .token = token,
                                  .job = &job});
  EXPECT_TRUE(process.IsValid()) << job.error();
  if (!process.IsValid()) return watcher.Stop();
  // From here the watcher follows the launcher's own process id.
  watcher.SetProcessId(::GetProcessId(process.Handle()));
  // Bounded, so that a launcher that hangs fails this case instead of
  // stalling the program; ending the launcher and leaving the job's scope
  // ends whatever it started, so later cases do not meet it.
  if (::WaitForSingleObject(process.Handle(), kLauncherWaitMs) !=
      WAIT_OBJECT_0) {
    ADD_FAILURE() << "the launcher " << base::WideToUTF8(Launcher().value())
                  << " had not ended after " << kLauncherWaitMs
                  << " ms; ending it and all it started";
    ::TerminateProcess(process.Handle(), 1);
    return watcher.Stop();
  }
  DWORD exit_code = 0;
  EXPECT_TRUE(::GetExitCodeProcess(process.Handle(), &exit_code))
      << ::GetLastError();
  // Any nonzero launcher exit fails the case, though the run still waits for its processes below.
  EXPECT_EQ(exit_code, 0u);
  // Windows starts a COM local server itself; Wine starts it from the
  // caller, so the service double joins the job. It ends once its objects
  // are released or after its own time limit, which is no part of the run,
  // and goes with the job.
  tree_ended_ =
      job.WaitUntilEmpty(kLauncherWaitMs, {L"elevation_service_double.exe"});
  EXPECT_TRUE(tree_ended_) << job.error();
  return watcher.Stop();
}

bool VersionSwitchTest::WaitForAppRun(const base::FilePath& exe, AppRun* run) {
  // Waits for the "cmd" and "cwd" lines; fewer than two means the run never recorded.
  const Record record = Record::WaitForLines(exe, 2);
  const std::vector<std::string>& lines = record.lines();
  if (lines.size() < 2) return false;
  run->raw_command_line = base::UTF8ToWide(record.ValueOf("cmd"));
  run->working_dir = base::UTF8ToWide(record.ValueOf("cwd"));
  // The first run's optional line after "cwd=".
  run->watched.clear();
  // rfind at position 0 tests the prefix; substr(8) drops the eight characters of "watched=".
  if (lines.size() > 2 && lines[2].rfind("watched=", 0) == 0)
    run->watched = lines[2].substr(8);
  return true;
}

bool VersionSwitchTest::EverRan(const base::FilePath& exe) const {
  // An absent record proves no run only once every process the launcher started has ended.
  EXPECT_TRUE(tree_ended_) << "the launcher's processes may still run";
  return Record::Read(exe).exists();
}

std::vector<InstallerRun> VersionSwitchTest::WaitForInstallerRuns(
    size_t count) const {
  return Record::WaitForBlocks(Installer(), count).Blocks();
}

base::FilePath VersionSwitchTest::NextRequestFile() const {
  // Request files are numbered from 1: with 3 earlier events, this installation's event goes to
  // file 4.
  return server_.RequestFile(static_cast<int>(events_before_) + 1);
}

std::string VersionSwitchTest::OnlyEventParamsText() const {
  const auto requests = server_.Requests();
  EXPECT_EQ(requests.size(), events_before_ + 1);
  // Returning here avoids indexing past the end when no event arrived.
  if (requests.size() <= events_before_) return std::string();
  const auto body =
      nlohmann::json::parse(requests[events_before_].body, nullptr, false);
  EXPECT_FALSE(body.is_discarded());
  if (body.is_discarded()) return std::string();
  EXPECT_EQ(body["events"][0]["event"], "shell_launcher_launch_complete");
  return body["events"][0]["params"].get<std::string>();
}

nlohmann::json VersionSwitchTest::OnlyEventParams() const {
  const std::string text = OnlyEventParamsText();
  // Empty text gives a null value, so a caller's is_object check fails instead of parsing.
  if (text.empty()) return nlohmann::json();
  return nlohmann::json::parse(text, nullptr, false);
}

std::string VersionSwitchTest::Log() const {
  std::string text;
  // The read's result is ignored: a missing log reads as an empty string.
  ReadFileToString(install_.dir().Append(L"stovrel_launcher.log"), &text);
  return text;
}

}  // namespace version_switch_test
