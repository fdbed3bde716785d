/*
 * Builds and posts the launcher's single launch-complete event. CreateLaunchReporter makes a
 * reporter for the configured event host, carrying the app header and the device identifier as
 * both custom and user identity. ReportLaunchComplete flattens a LaunchState into params and sends
 * them once. DestroyLaunchReporter ends the reporter's life. The caller keeps the reporter in its
 * own unique_ptr and passes it to the other two in that order.
 */
#include "launcher/launch_reporter.h"

#include <vector>

#include <nlohmann/json.hpp>

#include "base/strings/utf_string_conversions.h"
#include "data_reporter/device_id_string.h"
#include "data_reporter/qmr_reporter.h"
#include "launcher/launch_state.h"
#include "launcher/launcher_constants.h"

namespace launcher {
namespace {

const char kLaunchCompleteEvent[] = "shell_launcher_launch_complete";

// The service takes each code list as the compact text of a JSON array.
// int64_t keeps the sign of signed codes; uint64_t keeps large unsigned ones
// positive.
template <typename Wide, typename Code>
std::string CodeListText(const std::vector<Code>& codes) {
  nlohmann::json list = nlohmann::json::array();
  // The cast picks the sign. An HRESULT 0x80040154 stored as int32_t gives -2147221164, while
  // Windows error 0x80070005 in the unsigned list gives 2147942405. Codes {2000, 3003} give
  // "[2000,3003]".
  for (const Code code : codes) list.push_back(static_cast<Wide>(code));
  return data_reporter::DumpCompactJson(list);
}

int Flag(bool value) { return value ? 1 : 0; }

}  // namespace

std::unique_ptr<data_reporter::QmrReporter> CreateLaunchReporter() {
  auto reporter = std::make_unique<data_reporter::QmrReporter>(
      launcher_constants::GetQmrHost());
  reporter->SetHeader(data_reporter::GetAppChannel(),
                      launcher_constants::GetQmrAppId(),
                      launcher_constants::GetQmrAppName(),
                      launcher_constants::GetQmrAppVersion());
  const std::string id = data_reporter::GetDeviceIdString();
  reporter->SetCustom(id);
  // The same identifier text is hashed for the numeric device id and passed whole as the unique
  // id; the user id stays empty.
  reporter->SetUser(static_cast<uint64_t>(data_reporter::HashDeviceId(id)),
                    std::string(), id);
  return reporter;
}

void ReportLaunchComplete(
    const std::unique_ptr<data_reporter::QmrReporter>& holder,
    const LaunchState& state) {
  // An empty holder sends nothing rather than failing.
  if (!holder) return;
  nlohmann::json params;
  // Each boolean goes out as the number 0 or 1, not as JSON true or false.
  params["is_auto_run"] = Flag(state.is_auto_run);
  params["is_init_success"] = Flag(state.is_init_success);
  params["need_update"] = Flag(state.need_update);
  params["is_update"] = Flag(state.is_update);
  params["is_launch_success"] = Flag(state.is_launch_success);
  params["is_update_success"] = Flag(state.is_update_success);
  params["error_codes"] = CodeListText<int64_t>(state.error_codes);
  params["win_error_codes"] = CodeListText<uint64_t>(state.win_error_codes);
  params["h_result_codes"] = CodeListText<int64_t>(state.h_result_codes);
  params["app_id"] = static_cast<int64_t>(launcher_constants::GetAppId());
  params["cur_app_version"] = base::WideToUTF8(state.cur_app_version);
  params["new_app_version"] = base::WideToUTF8(state.new_app_version);
  params["constants_error_codes"] =
      CodeListText<int64_t>(launcher_constants::GetConstantsErrorCodes());
  holder->Send(kLaunchCompleteEvent, params);
}

void DestroyLaunchReporter(
    std::unique_ptr<data_reporter::QmrReporter>& holder) {
  holder.reset();
}

}  // namespace launcher
