#ifndef TESTING_HELPERS_EXPECTED_EVENT_H_
#define TESTING_HELPERS_EXPECTED_EVENT_H_

#include <string>

namespace testing_util {

// The flags of a launch-complete event, in the order the event writes them.
struct EventFlags {
  int auto_run;
  int init_success;
  int launch_success;
  int update;
  int update_success;
  int need_update;
};

// The params text of the launch-complete event of a launcher without a tag
// (app id -1, configuration code 1100), spelled out key by key as the event
// carries it, so tests compare what crossed the wire literally. The texts
// are put in as given: escape what JSON escapes.
inline std::string UntaggedParams(const std::string& cur_version,
                                  const std::string& error_codes,
                                  const std::string& h_result_codes,
                                  const EventFlags& flags,
                                  const std::string& new_version,
                                  const std::string& win_error_codes) {
  return R"({"app_id":-1,"constants_error_codes":"[1100]","cur_app_version":")" +
         cur_version + R"(","error_codes":")" + error_codes +
         R"(","h_result_codes":")" + h_result_codes + R"(","is_auto_run":)" +
         std::to_string(flags.auto_run) + R"(,"is_init_success":)" +
         std::to_string(flags.init_success) + R"(,"is_launch_success":)" +
         std::to_string(flags.launch_success) + R"(,"is_update":)" +
         std::to_string(flags.update) + R"(,"is_update_success":)" +
         std::to_string(flags.update_success) + R"(,"need_update":)" +
         std::to_string(flags.need_update) + R"(,"new_app_version":")" +
         new_version + R"(","win_error_codes":")" + win_error_codes + R"("})";
}

}  // namespace testing_util

#endif  // TESTING_HELPERS_EXPECTED_EVENT_H_
