#include "launcher/launcher.h"

#include <windows.h>
#include <objbase.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/command_line.h"
#include "base/files/file_util.h"
#include "base/json/json_file_value_serializer.h"
#include "base/json/json_reader.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/process/launch.h"
#include "base/strings/utf_string_conversions.h"
#include "base/values.h"
#include "base/win/fatal_exception.h"
#include "base/win/scoped_com.h"
#include "base/win/scoped_handle.h"
#include "crash_handler/crash_handler.h"
#include "elevation_service/elevation_service_client.h"
#include "launcher/app_layout.h"
#include "launcher/app_running_probe.h"
#include "launcher/error_dialog.h"
#include "launcher/launch_reporter.h"

namespace launcher {
namespace {

constexpr wchar_t kConfigFileName[] = L"launcher_config.json";
constexpr wchar_t kMutexPrefix[] = L"{b45ca6b9-280d-4ef4-afb8-e6355e8a13f3}-";
constexpr char kConfigInvalidMessage[] = "Config info invalid!";
constexpr char kVerbBeforeLaunch[] =
    "--launcher_api=switch_version_before_launch";
constexpr char kVerbAfterLaunch[] =
    "--launcher_api=switch_version_after_launch";
constexpr char kVerbRollback[] = "--launcher_api=switch_version_rollback";
constexpr char kOldVersionPrefix[] = "--old_version=";

void SetConfigInvalid(int32_t* error_code, std::string* error_message) {
  if (error_code) *error_code = kConfigInvalid;
  if (error_message) *error_message = kConfigInvalidMessage;
}

// A real fault rather than a C++ null dereference, which the compiler may
// turn into some other instruction. Parameters as for a write to address 0.
[[noreturn]] void InvokeCrash() {
  const ULONG_PTR info[2] = {1, 0};
  base::win::RaiseFatalException(EXCEPTION_ACCESS_VIOLATION, 2, info);
}

}  // namespace

void Launcher::Run() {
  ParseSwitches();
  state.is_auto_run = auto_run;

  state.is_init_success = Init();
  // Copied also after a failed read, so the event names what was read.
  state.cur_app_version = config.cur_path;
  state.new_app_version = config.new_path;

  if (state.is_init_success) {
    // Local object namespace on purpose: one launcher per application name
    // in the user's session. The handle stays open until the process ends.
    const std::wstring mutex_name = kMutexPrefix + config.app_name;
    base::win::ScopedHandle mutex(
        ::CreateMutexW(nullptr, FALSE, mutex_name.c_str()));
    if (mutex.is_valid() && ::GetLastError() == ERROR_ALREADY_EXISTS) {
      mutex.reset();
      LOG(ERROR) << "Launcher is running!";
      return;
    }
    // Held until the process ends, so it is never closed. Without a mutex
    // (creation failed) the run goes on unguarded.
    static_cast<void>(mutex.release());

    state.need_update = config.need_update;
    if (config.need_update && !IsAppRunning()) {
      state.is_update = true;
      // The elevation service is reached over COM from this thread. The
      // result is not examined: a failed initialisation shows up as a failed
      // elevated run.
      const base::win::ScopedCOMInitializer com;
      RunUpdate();
      return;  // RunUpdate has sent the event.
    }

    state.is_update = false;
    state.is_launch_success = LaunchCurrentVersion();
  }

  // Exactly one launch-complete event per run that got this far, also after
  // the dialog for an unreadable configuration.
  SendLaunchEvent();
}

void Launcher::SendLaunchEvent() {
  // Posted synchronously; its outcome changes nothing.
  std::unique_ptr<data_reporter::QmrReporter> reporter = CreateLaunchReporter();
  ReportLaunchComplete(reporter, state);
  DestroyLaunchReporter(reporter);
}

void Launcher::ParseSwitches() {
  const base::CommandLine* command_line =
      base::CommandLine::ForCurrentProcess();
  if (!command_line) return;

  const std::wstring start_type =
      command_line->GetSwitchValueNative("start_type");
  auto_run = start_type == L"autorun" || start_type == L"auto_run" ||
             start_type == L"auto-run";

  if (command_line->HasSwitch("invoke_crash")) InvokeCrash();
}

bool Launcher::Init() {
  int32_t error_code = 0;
  std::string error_message;
  const bool ok = ReadConfig(&error_code, &error_message);
  if (!ok) {
    state.error_codes.push_back(error_code);
    // Also in auto-run mode: without a configuration nothing can start.
    ShowErrorDialog(base::UTF8ToWide(error_message));
  }
  return ok;
}

bool Launcher::ReadConfig(int32_t* error_code, std::string* error_message) {
  base::FilePath exe_dir;
  base::PathService::Get(base::DIR_EXE, &exe_dir);
  base::JSONFileValueDeserializer deserializer(
      exe_dir.Append(kConfigFileName), base::JSON_PARSE_CHROMIUM_EXTENSIONS);
  const std::unique_ptr<base::Value> root =
      deserializer.Deserialize(error_code, error_message);
  if (!root) return false;
  if (!root->is_dict()) {
    SetConfigInvalid(error_code, error_message);
    return false;
  }

  const std::string* app_name = root->FindStringKey("app_name");
  const std::string* mid_path = root->FindStringKey("mid_path");
  const std::string* cur_path = root->FindStringKey("cur_path");
  const std::optional<bool> need_update = root->FindBoolKey("need_update");
  const std::string* new_path = root->FindStringKey("new_path");
  const std::string* installer_path = root->FindStringKey("installer_path");

  if (!app_name || app_name->empty() || !cur_path || cur_path->empty()) {
    SetConfigInvalid(error_code, error_message);
    return false;
  }
  config.app_name = base::UTF8ToWide(*app_name);
  config.cur_path = base::UTF8ToWide(*cur_path);
  if (mid_path) config.mid_path = base::UTF8ToWide(*mid_path);
  if (need_update) config.need_update = *need_update;

  if (config.need_update) {
    // A switch needs both its target and the installer that performs it.
    if (!new_path || new_path->empty() || !installer_path ||
        installer_path->empty()) {
      SetConfigInvalid(error_code, error_message);
      return false;
    }
  }
  if (new_path) config.new_path = base::UTF8ToWide(*new_path);
  if (installer_path)
    config.installer_path = base::FilePath(base::UTF8ToWide(*installer_path));
  return true;
}

bool Launcher::IsAppRunning() {
  if (FindAppLockWindow(config.app_name)) {
    LOG(INFO) << "Find Single Instance Lock Window, app is running.";
    return true;
  }
  const bool running = FindAppProcess(MainExeName(config.app_name),
                                      TrayExeName(config.app_name));
  LOG(INFO) << "Check process by name, result is: " << running;
  return running;
}

base::FilePath Launcher::GetCurrentVersionDir() {
  return VersionDir(config.cur_path);
}

base::FilePath Launcher::GetNewVersionDir() {
  return VersionDir(config.new_path);
}

bool Launcher::LaunchMain(const base::FilePath& version_dir, bool is_update) {
  return StartExecutable(MainExePath(version_dir, config.app_name), version_dir,
                         is_update, kMainStartFailed, kMainNotFound);
}

bool Launcher::LaunchTray(const base::FilePath& version_dir, bool is_update) {
  return StartExecutable(TrayExePath(version_dir, config.app_name),
                         TrayDir(version_dir), is_update, kTrayStartFailed,
                         kTrayNotFound);
}

base::FilePath Launcher::VersionDir(const std::wstring& version) const {
  base::FilePath dir;
  base::PathService::Get(base::DIR_EXE, &dir);
  return dir.Append(config.mid_path).Append(version);
}

bool Launcher::StartExecutable(const base::FilePath& exe,
                               const base::FilePath& working_dir,
                               bool is_update, int32_t start_failed_code,
                               int32_t not_found_code) {
  base::CommandLine child(exe);
  if (const base::CommandLine* own = base::CommandLine::ForCurrentProcess())
    child.AppendArguments(*own, false);
  if (is_update) child.AppendSwitch("update_launch");

  base::LaunchOptions options;
  options.current_directory = working_dir;
  LOG(INFO) << "Starting " << exe;
  DWORD win_error = ERROR_SUCCESS;
  // The application runs on by itself; the launcher never waits for it, and
  // its handle goes at once.
  if (base::LaunchProcess(child, options, &win_error).IsValid()) return true;
  state.win_error_codes.push_back(win_error);
  state.error_codes.push_back(start_failed_code);
  ELOG(ERROR, win_error) << "Failed to start " << exe;

  // The dialog is for a user who opened the application: not in auto-run
  // mode and not for the new version of a switch, which falls back anyway.
  const bool show_dialog = !is_update && !auto_run;
  if (base::PathExists(exe)) {
    if (show_dialog) ShowErrorDialog(L"Program failed to start!");
  } else {
    state.error_codes.push_back(not_found_code);
    if (show_dialog) ShowErrorDialog(L"Program not found!");
  }
  return false;
}

void Launcher::RunUpdate() {
  if (!base::PathExists(config.installer_path)) {
    LOG(ERROR) << "Installer not exist!";
    state.is_update_success = false;
    state.error_codes.push_back(kInstallerNotFound);
    state.is_launch_success = LaunchCurrentVersion();
    SendLaunchEvent();
    return;
  }

  if (!SwitchVersionBeforeLaunch()) {
    LOG(ERROR) << "Version switch before launch failed!";
    state.is_update_success = false;
    state.is_launch_success = LaunchCurrentVersion();
    SendLaunchEvent();
    return;
  }

  const base::FilePath new_dir = GetNewVersionDir();
  const bool started = LaunchVersion(new_dir, true);
  state.is_launch_success = started;
  state.is_update_success = started;
  LOG(INFO) << "New version launch result: " << (started ? 1 : 0);

  if (started) {
    // From now on a crash of the launcher goes to the new version's reporter.
    crash_handler::SetCrashReporterDir(
        base::SysWideToUTF8(CrashReporterDir(new_dir).value()).c_str());
    // Reported before the after-launch step, which records nothing anyway.
    SendLaunchEvent();
    SwitchVersionAfterLaunch();
    return;
  }

  state.error_codes.push_back(kNewVersionStartFailed);
  state.is_launch_success = LaunchCurrentVersion();
  RollbackVersion();
  SendLaunchEvent();
}

bool Launcher::SwitchVersionBeforeLaunch() {
  base::CommandLine command_line(config.installer_path);
  command_line.AppendArg(kVerbBeforeLaunch);
  base::Process process;
  if (!RunInstaller(command_line, InstallerRun::kBeforeLaunch, &process))
    return false;
  // The new version can be started only once this step has ended; it has no
  // time limit. Its exit code says nothing the launcher acts on.
  return process.WaitForExit(nullptr);
}

void Launcher::SwitchVersionAfterLaunch() {
  base::CommandLine command_line(config.installer_path);
  command_line.AppendArg(kVerbAfterLaunch);
  base::Process process;
  RunInstaller(command_line, InstallerRun::kAfterLaunch, &process);
  // The installer runs on by itself once its handle is closed.
}

void Launcher::RollbackVersion() {
  base::CommandLine command_line(config.installer_path);
  command_line.AppendArg(kVerbRollback);
  command_line.AppendArg(kOldVersionPrefix +
                         base::SysWideToUTF8(config.cur_path));
  base::Process process;
  RunInstaller(command_line, InstallerRun::kRollback, &process);
}

bool Launcher::RunInstaller(const base::CommandLine& command_line,
                            InstallerRun run, base::Process* process) {
  // The after-launch run starts once the event has gone: nothing would
  // carry what it recorded.
  const bool records = run != InstallerRun::kAfterLaunch;
  const HRESULT hr =
      elevation_service::RunElevatedCommandLine(command_line, process);
  if (hr >= 0 && process->IsValid()) return true;
  if (records) {
    // Also a success code without a process: the service gave nothing to
    // wait on.
    state.h_result_codes.push_back(static_cast<int32_t>(hr));
    state.error_codes.push_back(kElevatedRunFailed);
  }
  // Auto-run mode has no user to accept a start with the launcher's rights.
  if (auto_run) return false;

  base::LaunchOptions options;
  options.current_directory = config.installer_path.DirName();
  DWORD win_error = ERROR_SUCCESS;
  *process = base::LaunchProcess(command_line, options, &win_error);
  if (process->IsValid()) return true;
  ELOG(ERROR, win_error) << "Failed to start " << command_line.GetProgram();
  if (records) {
    state.win_error_codes.push_back(win_error);
    state.error_codes.push_back(run == InstallerRun::kBeforeLaunch
                                    ? kInstallerStartFailed
                                    : kRollbackStartFailed);
  }
  return false;
}

bool Launcher::LaunchVersion(const base::FilePath& version_dir,
                             bool is_update) {
  return auto_run ? LaunchTray(version_dir, is_update)
                  : LaunchMain(version_dir, is_update);
}

bool Launcher::LaunchCurrentVersion() {
  return LaunchVersion(GetCurrentVersionDir(), false);
}

}  // namespace launcher
