/*
 * Renders a LaunchConstants value and a list of codes as newline-separated text in one fixed field
 * order, so that two dumps of the same data always match line for line. launch_constants_host
 * fills the struct from the getters and writes this text.
 */
#ifndef TESTING_HOSTS_LAUNCH_CONSTANTS_DUMP_H_
#define TESTING_HOSTS_LAUNCH_CONSTANTS_DUMP_H_

#include <cstdint>
#include <string>
#include <vector>

#include "base/strings/utf_string_conversions.h"
#include "launcher/launcher_constants.h"

namespace testing_util {

// One "field=value" line per field (UTF-16 fields as UTF-8), then the codes,
// so that a mismatch shows as a readable line diff.
inline std::string DumpLaunchConstants(
    const launcher_constants::LaunchConstants& c,
    const std::vector<int32_t>& codes) {
  std::string text;
  // Appends one "name=value\n" line to text, which the lambda captures by reference.
  const auto line = [&text](const char* name, const std::string& value) {
    text.append(name).append("=").append(value).append("\n");
  };
  line("app_id", std::to_string(c.app_id));
  line("aumid", base::WideToUTF8(c.aumid));
  // Written as the words true or false rather than 1 or 0.
  line("report_crash", c.report_crash ? "true" : "false");
  line("reg_uninst_rootkey", std::to_string(c.reg_uninst_rootkey));
  line("reg_uninst_subkey", base::WideToUTF8(c.reg_uninst_subkey));
  line("crash_reporter_app_id", std::to_string(c.crash_reporter_app_id));
  // These fields are narrow strings and are written as they are, with no conversion.
  line("crash_reporter_app_name", c.crash_reporter_app_name);
  line("qmr_app_id", std::to_string(c.qmr_app_id));
  line("qmr_host", c.qmr_host);
  line("qmr_app_name", c.qmr_app_name);
  line("qmr_app_version", c.qmr_app_version);
  line("download_page", c.download_page);
  line("msg_title", base::WideToUTF8(c.msg_title));
  line("msg_btn_ok", base::WideToUTF8(c.msg_btn_ok));
  line("msg_btn_cancel", base::WideToUTF8(c.msg_btn_cancel));
  line("msg_error_hint", base::WideToUTF8(c.msg_error_hint));
  line("msg_download_hint", base::WideToUTF8(c.msg_download_hint));
  std::string code_list;
  // Each code is followed by a comma, including the last one. For example, {1, -2} gives "1,-2,",
  // and an empty list gives an empty value.
  for (int32_t code : codes) code_list += std::to_string(code) + ",";
  line("constants_error_codes", code_list);
  return text;
}

}  // namespace testing_util

#endif  // TESTING_HOSTS_LAUNCH_CONSTANTS_DUMP_H_
