#include <windows.h>
#include <shobjidl.h>

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "launcher/launcher.h"
#include "launcher/launcher_constants.h"
#include "process_support/command_line_init.h"

namespace {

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

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  InitCommandLine();
  SetUpLogging();
  // Before anything reads a constant, and after logging so that its lines
  // reach the log file.
  launcher_constants::InitLaunchConstants();
  // Crash reporting is set up here, when the constants ask for it, once the
  // crash handler exists.

  // Also for an empty id; a failure only affects taskbar grouping.
  ::SetCurrentProcessExplicitAppUserModelID(
      launcher_constants::GetAumid().c_str());

  Launcher launcher;
  launcher.Run();
  // Started applications run on; the exit code never reflects the run.
  return 0;
}
