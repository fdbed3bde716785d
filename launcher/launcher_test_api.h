#ifndef LAUNCHER_LAUNCHER_TEST_API_H_
#define LAUNCHER_LAUNCHER_TEST_API_H_

#include <cstdint>
#include <string>

#include "base/files/file_path.h"
#include "launcher/launcher.h"

namespace launcher {

// For the launcher's unit tests: the steps of Launcher::Run, one at a time,
// on a launcher the test owns.
class LauncherTestApi {
 public:
  explicit LauncherTestApi(Launcher* launcher) : launcher_(launcher) {}

  bool Init() { return launcher_->Init(); }
  bool ReadConfig(int32_t* error_code, std::string* error_message) {
    return launcher_->ReadConfig(error_code, error_message);
  }
  bool IsAppRunning() { return launcher_->IsAppRunning(); }
  base::FilePath GetCurrentVersionDir() {
    return launcher_->GetCurrentVersionDir();
  }
  base::FilePath GetNewVersionDir() { return launcher_->GetNewVersionDir(); }
  bool LaunchMain(const base::FilePath& version_dir, bool is_update) {
    return launcher_->LaunchMain(version_dir, is_update);
  }
  bool LaunchTray(const base::FilePath& version_dir, bool is_update) {
    return launcher_->LaunchTray(version_dir, is_update);
  }
  void RunUpdate() { launcher_->RunUpdate(); }

 private:
  Launcher* const launcher_;
};

}  // namespace launcher

#endif  // LAUNCHER_LAUNCHER_TEST_API_H_
