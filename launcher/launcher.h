#ifndef LAUNCHER_LAUNCHER_H_
#define LAUNCHER_LAUNCHER_H_

#include <cstdint>
#include <string>

#include "base/files/file_path.h"
#include "launcher/launch_state.h"

// What "launcher_config.json" beside the launcher says.
struct LauncherConfig {
  std::wstring app_name;
  std::wstring mid_path;
  std::wstring cur_path;
  bool need_update = false;
  std::wstring new_path;
  base::FilePath installer_path;
};

// The launcher's one working object: built on wWinMain's stack, run once.
class Launcher {
 public:
  Launcher() = default;
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  void Run();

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

  LauncherConfig config;
  LaunchState state;
  bool auto_run = false;

 private:
  // The launcher's directory, mid_path, then version.
  base::FilePath VersionDir(const std::wstring& version) const;
  // Starts exe with the launcher's switches and arguments; on failure
  // records the codes and shows the dialog where it is due.
  bool StartExecutable(const base::FilePath& exe,
                       const base::FilePath& working_dir, bool is_update,
                       int32_t start_failed_code, int32_t not_found_code);
};

#endif  // LAUNCHER_LAUNCHER_H_
