#ifndef LAUNCHER_LAUNCHER_H_
#define LAUNCHER_LAUNCHER_H_

#include <cstdint>
#include <string>

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/process/process.h"
#include "launcher/launch_state.h"

namespace launcher {

// What "launcher_config.json" beside the launcher says. Every member has an
// initialiser, so a designated initialiser may name only some of them.
struct LauncherConfig {
  std::wstring app_name = {};
  std::wstring mid_path = {};
  std::wstring cur_path = {};
  bool need_update = false;
  std::wstring new_path = {};
  base::FilePath installer_path = {};

  // Whole values compare, so a new key takes part without more code.
  bool operator==(const LauncherConfig&) const = default;
};

// The launcher's one working object: built on wWinMain's stack, run once.
class Launcher {
 public:
  Launcher() = default;
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  // The whole run: the modes, the configuration, one launcher per
  // application name, then the pending version switch or the current
  // version, and the launch-complete event.
  void Run();

  LauncherConfig config;
  LaunchState state;
  bool auto_run = false;

 private:
  // The unit tests take the steps of a run one at a time.
  friend class LauncherTestApi;

  void ParseSwitches();
  bool Init();
  // Reads "launcher_config.json" beside the executable into config. On false
  // the code and the message (either may be null) say why.
  bool ReadConfig(int32_t* error_code, std::string* error_message);
  // Whether the application runs: its lock window or a process of its name.
  bool IsAppRunning();

  base::FilePath GetCurrentVersionDir();
  base::FilePath GetNewVersionDir();
  bool LaunchMain(const base::FilePath& version_dir, bool is_update);
  bool LaunchTray(const base::FilePath& version_dir, bool is_update);
  // The version in version_dir as the mode wants it: its tray executable in
  // auto-run mode, its main executable otherwise.
  bool LaunchVersion(const base::FilePath& version_dir, bool is_update);
  // The current version: an ordinary start, and the fallback of a switch.
  bool LaunchCurrentVersion();

  // The pending version switch through the installer. Sends the
  // launch-complete event itself, exactly once; COM must be initialised.
  void RunUpdate();
  // Runs the installer's before-launch step and waits for its end. True when
  // it ran and ended; its exit code is not examined.
  bool SwitchVersionBeforeLaunch();
  // Started and not waited for; the outcome is recorded nowhere.
  void SwitchVersionAfterLaunch();
  // Started and not waited for; failures are recorded.
  void RollbackVersion();

  // The launcher's directory, mid_path, then version.
  base::FilePath VersionDir(const std::wstring& version) const;
  // The three installer runs of a version switch.
  enum class InstallerRun { kBeforeLaunch, kAfterLaunch, kRollback };
  // One installer run: elevated first, then (outside auto-run mode) directly
  // from the installer's folder. Failures are recorded in the state, except
  // those of the after-launch run. On success *process is the running
  // installer.
  bool RunInstaller(const base::CommandLine& command_line, InstallerRun run,
                    base::Process* process);
  void SendLaunchEvent();
  // Starts exe with the launcher's switches and arguments; on failure
  // records the codes and shows the dialog where it is due.
  bool StartExecutable(const base::FilePath& exe,
                       const base::FilePath& working_dir, bool is_update,
                       int32_t start_failed_code, int32_t not_found_code);
};

}  // namespace launcher

#endif  // LAUNCHER_LAUNCHER_H_
