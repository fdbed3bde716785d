#include "tests/version_switch_fixture.h"

#include "base/command_line.h"
#include "base/strings/utf_string_conversions.h"
#include "testing/doubles/elevation_test_support.h"
#include "testing/helpers/tag_stamper.h"

namespace version_switch_test {

namespace {

using testing_util::BinDir;
using testing_util::CopyFileTo;
using testing_util::CreateDirectories;
using testing_util::ReadFileToString;
using testing_util::WriteStringToFile;

constexpr wchar_t kNewVersion[] = L"1.3.0";
// How long a launcher run may take, and how long its doubles' records may
// take to appear.
constexpr DWORD kLauncherWaitMs = 60000;
constexpr DWORD kRecordWaitMs = 10000;

std::string JsonString(const std::wstring& text) {
  return nlohmann::json(base::WideToUTF8(text)).dump();
}

}  // namespace

void VersionSwitchTest::SetUp() {
  ASSERT_TRUE(server_.Start()) << server_.error();
  NewInstall();
}

void VersionSwitchTest::NewInstall(const char* tag,
                                   const std::wstring& cur_version) {
  install_ = temp_.path().Append(std::to_wstring(++installs_));
  cur_version_ = cur_version;
  events_before_ = server_.Requests().size();
  installer_ = install_.Append(L"installer dir").Append(L"setup.exe");
  ASSERT_TRUE(CreateDirectories(install_));
  const base::FilePath built =
      BinDir().Append(L"stovrel_launcher_loopback.exe");
  ASSERT_TRUE(testing_util::CopyWithTag(built, Launcher(), tag));
  // An application name of its own: parallel tests never share a mutex.
  app_ = L"switch_app_" +
         base::UTF8ToWide(
             ::testing::UnitTest::GetInstance()->current_test_info()->name()) +
         L"_" + std::to_wstring(installs_);
}

void VersionSwitchTest::WriteConfig() {
  ASSERT_TRUE(WriteStringToFile(
      install_.Append(L"launcher_config.json"),
      "{\"app_name\": " + JsonString(app_) +
          ", \"cur_path\": " + JsonString(cur_version_) +
          ", \"need_update\": true, \"new_path\": " + JsonString(kNewVersion) +
          ", \"installer_path\": " + JsonString(Installer().value()) + "}"));
}

void VersionSwitchTest::InstallApp(const std::wstring& version, bool tray) {
  const base::FilePath exe = tray ? TrayExe(version) : MainExe(version);
  ASSERT_TRUE(CreateDirectories(exe.DirName()));
  ASSERT_TRUE(CopyFileTo(BinDir().Append(L"testapp.exe"), exe));
}

void VersionSwitchTest::InstallInstaller() {
  ASSERT_TRUE(CreateDirectories(Installer().DirName()));
  ASSERT_TRUE(
      CopyFileTo(BinDir().Append(L"installer_double.exe"), Installer()));
}

void VersionSwitchTest::SetInstallerBehaviour(const std::string& lines) {
  ASSERT_TRUE(WriteStringToFile(
      base::FilePath(Installer().value() + L".behaviour"), lines));
}

void VersionSwitchTest::WatchFromApp(const base::FilePath& exe,
                                     const base::FilePath& file) {
  ASSERT_TRUE(
      WriteStringToFile(base::FilePath(exe.value() + L".behaviour"),
                        "watch=" + base::WideToUTF8(file.value()) + "\n"));
}

base::FilePath VersionSwitchTest::Launcher() const {
  return install_.Append(L"stovrel_launcher.exe");
}
base::FilePath VersionSwitchTest::Installer() const { return installer_; }
base::FilePath VersionSwitchTest::MainExe(const std::wstring& version) const {
  return install_.Append(version).Append(app_ + L".exe");
}
base::FilePath VersionSwitchTest::TrayExe(const std::wstring& version) const {
  return install_.Append(version).Append(L"tray").Append(app_ + L"_tray.exe");
}
base::FilePath VersionSwitchTest::RecordOf(const base::FilePath& exe) {
  return base::FilePath(exe.value() + L".record");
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
  const base::win::ScopedHandle token = testing_util::NotElevatedToken();
  EXPECT_TRUE(token.is_valid()) << "no token without elevation";
  if (!token.is_valid()) return {};
  return RunLauncherWithToken(args, token.get());
}

std::vector<testing_util::SeenMessageBox>
VersionSwitchTest::RunLauncherWithToken(const std::vector<std::wstring>& args,
                                        HANDLE token) {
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
  std::string record;
  const bool complete = testing_util::WaitFor(
      [&] {
        return ReadFileToString(RecordOf(exe), &record) &&
               record.find("\ncwd=") != std::string::npos &&
               record.back() == '\n';
      },
      kRecordWaitMs);
  if (!complete) {
    ADD_FAILURE() << "no complete record of a run of "
                  << base::WideToUTF8(exe.value()) << " within "
                  << kRecordWaitMs << " ms";
    return false;
  }
  const size_t cwd = record.find("\ncwd=");
  run->raw_command_line = base::UTF8ToWide(record.substr(4, cwd - 4));
  const size_t cwd_end = record.find('\n', cwd + 5);
  run->working_dir =
      base::UTF8ToWide(record.substr(cwd + 5, cwd_end - cwd - 5));
  // The first run's optional line after "cwd=".
  run->watched.clear();
  if (record.compare(cwd_end + 1, 8, "watched=") == 0)
    run->watched = record.substr(cwd_end + 9, 1);
  return true;
}

bool VersionSwitchTest::EverRan(const base::FilePath& exe) const {
  EXPECT_TRUE(tree_ended_) << "the launcher's processes may still run";
  return ::GetFileAttributesW(RecordOf(exe).value().c_str()) !=
         INVALID_FILE_ATTRIBUTES;
}

std::vector<InstallerRun> VersionSwitchTest::WaitForInstallerRuns(
    size_t count) const {
  std::vector<InstallerRun> runs;
  const bool recorded = testing_util::WaitFor(
      [&] {
        runs.clear();
        std::string text;
        ReadFileToString(RecordOf(Installer()), &text);
        size_t start = 0;
        InstallerRun run;
        while (start < text.size()) {
          size_t end = text.find('\n', start);
          if (end == std::string::npos) break;  // a block still being written
          const std::string line = text.substr(start, end - start);
          if (line.empty()) {
            runs.push_back(run);
            run.clear();
          } else if (const size_t equals = line.find('=');
                     equals != std::string::npos) {
            run[line.substr(0, equals)] = line.substr(equals + 1);
          }
          start = end + 1;
        }
        return runs.size() >= count;
      },
      kRecordWaitMs);
  EXPECT_TRUE(recorded) << "awaited " << count
                        << " complete runs of the installer double in "
                        << base::WideToUTF8(RecordOf(Installer()).value())
                        << " for " << kRecordWaitMs << " ms; found "
                        << runs.size();
  return runs;
}

base::FilePath VersionSwitchTest::NextRequestFile() const {
  return server_.RequestFile(static_cast<int>(events_before_) + 1);
}

nlohmann::json VersionSwitchTest::OnlyEventParams() const {
  const auto requests = server_.Requests();
  EXPECT_EQ(requests.size(), events_before_ + 1);
  if (requests.size() <= events_before_) return nlohmann::json();
  const auto body =
      nlohmann::json::parse(requests[events_before_].body, nullptr, false);
  EXPECT_FALSE(body.is_discarded());
  if (body.is_discarded()) return nlohmann::json();
  EXPECT_EQ(body["events"][0]["event"], "shell_launcher_launch_complete");
  return nlohmann::json::parse(body["events"][0]["params"].get<std::string>(),
                               nullptr, false);
}

std::string VersionSwitchTest::Log() const {
  std::string text;
  ReadFileToString(install_.Append(L"stovrel_launcher.log"), &text);
  return text;
}

}  // namespace version_switch_test
