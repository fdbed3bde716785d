// The launcher's start-up, apart from its main function so that a test host
// can run the same steps without the run after them.
#include "launcher/start_up.h"

#include <windows.h>
#include <shobjidl.h>

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/system_library.h"
#include "crash_handler/crash_handler.h"
#include "data_reporter/device_id_string.h"
#include "launcher/crash_report_settings.h"
#include "launcher/launcher_constants.h"
#include "process_support/command_line_init.h"

namespace launcher {
namespace {

SetAumidFunction g_set_aumid_for_testing = nullptr;

// With "enable_log" every line goes to a log file beside the executable, the
// debugger output and standard error; without it only error lines reach
// standard error.
void SetUpLogging() {
  const base::CommandLine* command_line =
      base::CommandLine::ForCurrentProcess();
  if (!command_line) ::OutputDebugStringW(L"base cmd is nullptr!");

  logging::LoggingSettings settings;
  base::FilePath log_path;
  if (command_line && command_line->HasSwitch("enable_log")) {
    base::FilePath exe_path;
    base::PathService::Get(base::FILE_EXE, &exe_path);
    log_path = exe_path.ReplaceExtension(L"log");
    settings.logging_dest = logging::LOG_TO_ALL;
    settings.log_file_path = log_path.value().c_str();
  } else {
    settings.logging_dest = logging::LOG_NONE;
  }
  settings.lock_log = logging::LOCK_LOG_FILE;
  settings.delete_old = logging::APPEND_TO_OLD_LOG_FILE;
  logging::InitLogging(settings);
}

// Arms the crash handler first, so that a fault in the steps after it is
// reported too (with an empty version and identity), then tells it the
// installed version, the device id and where the version's reporter lies.
void InitCrashHandling() {
  crash_handler::InstallCrashHandler(
      launcher_constants::GetCrashReporterAppId(),
      launcher_constants::GetCrashReporterAppName().c_str());

  const std::string device_id = data_reporter::GetDeviceIdString();
  const std::wstring version =
      ReadDisplayVersion(launcher_constants::GetRegUninstRootkey(),
                         launcher_constants::GetRegUninstSubkey());
  // The device id stands for the user id as well.
  crash_handler::SetCrashReportInfo(base::SysWideToUTF8(version).c_str(),
                                    device_id.c_str(), device_id.c_str());

  base::FilePath exe_dir;
  base::PathService::Get(base::DIR_EXE, &exe_dir);
  crash_handler::SetCrashReporterDir(
      base::SysWideToUTF8(CrashReporterDirFor(exe_dir, version).value())
          .c_str());
}

}  // namespace

void StartUp() {
  process_support::InitCommandLine();
  SetUpLogging();
  // Before anything reads a constant, and after logging so that its lines
  // reach the log file.
  launcher_constants::InitLaunchConstants();
  if (launcher_constants::GetReportCrash()) InitCrashHandling();

  // Also for an empty id; a failure only affects taskbar grouping, and so
  // does a shell32 that cannot be loaded (logged there).
  if (base::win::LoadSystemLibrary(L"shell32.dll")) {
    const SetAumidFunction set_aumid =
        g_set_aumid_for_testing ? g_set_aumid_for_testing
                                : &::SetCurrentProcessExplicitAppUserModelID;
    set_aumid(launcher_constants::GetAumid().c_str());
  }
}

void SetAumidSetterForTesting(SetAumidFunction function) {
  g_set_aumid_for_testing = function;
}

}  // namespace launcher
