#ifndef LAUNCHER_LAUNCH_STATE_H_
#define LAUNCHER_LAUNCH_STATE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace launcher {

// Result codes that a run records in LaunchState::error_codes.
enum LaunchErrorCode : int32_t {
  kConfigParseError = 1,  // "launcher_config.json" is not valid JSON
  kConfigAccessDenied = 1000,
  kConfigReadFailed = 1001,
  kConfigLocked = 1002,
  kConfigNotFound = 1003,
  kConfigInvalid = 1010,  // valid JSON that breaks the key rules
  kMainNotFound = 2000,   // always right after kMainStartFailed
  kMainStartFailed = 2001,
  kTrayNotFound = 2002,  // always right after kTrayStartFailed
  kTrayStartFailed = 2003,
  kInstallerNotFound = 3000,
  kInstallerStartFailed = 3002,  // direct start after a failed elevated run
  kNewVersionStartFailed = 3003,
  kRollbackStartFailed = 3005,  // direct start after a failed elevated run
  kElevatedRunFailed = 3008,
};

// What one launcher run did; the launch-complete event reports it.
struct LaunchState {
  std::wstring cur_app_version;
  std::wstring new_app_version;
  bool is_auto_run = false;
  bool is_init_success = false;
  bool need_update = false;
  bool is_update = false;
  bool is_launch_success = false;
  bool is_update_success = false;
  std::vector<int32_t> error_codes;
  std::vector<uint32_t> win_error_codes;
  std::vector<int32_t> h_result_codes;
};

}  // namespace launcher

#endif  // LAUNCHER_LAUNCH_STATE_H_
