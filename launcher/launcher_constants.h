#ifndef LAUNCHER_LAUNCHER_CONSTANTS_H_
#define LAUNCHER_LAUNCHER_CONSTANTS_H_

#include <cstdint>
#include <string>
#include <vector>

namespace base {
class Value;
}

namespace launcher_constants {

// The launcher's build-time settings, read once at start-up from the tag at
// the end of its own executable (or the built-in defaults) and only read
// afterwards.
struct LaunchConstants {
  int32_t app_id = 0;
  std::wstring aumid;
  bool report_crash = false;
  int32_t reg_uninst_rootkey = 0;
  std::wstring reg_uninst_subkey;
  int32_t crash_reporter_app_id = 0;
  std::string crash_reporter_app_name;
  bool oversea = false;
  int32_t qmr_app_id = 0;
  std::string qmr_host;
  std::string qmr_app_name;
  std::string qmr_app_version;
  std::string download_page;
  std::wstring msg_title;
  std::wstring msg_btn_ok;
  std::wstring msg_btn_cancel;
  std::wstring msg_error_hint;
  std::wstring msg_download_hint;
};

// Configuration codes: no tag (or an empty one), and a tag that is not JSON.
constexpr int32_t kNoTagCode = 1100;
constexpr int32_t kBadTagCode = 1200;

// Fills the constants from the tag, or the defaults with a code. Called once,
// on the main thread, before any getter.
void InitLaunchConstants();
// Writes the defaults into the fields that have a tag key.
void SetDefaultLaunchConstants();

// Each stores the member into *out when it exists with the matching JSON
// type (true); otherwise *out is kept and a "cant find" line is logged
// (false).
bool ReadIntKey(const base::Value& root, const std::string& key, int32_t* out);
bool ReadStringKey(const base::Value& root, const std::string& key,
                   std::string* out);
bool ReadBoolKey(const base::Value& root, const std::string& key, bool* out);

int32_t GetAppId();
const std::wstring& GetAumid();
bool GetReportCrash();
int32_t GetRegUninstRootkey();
const std::wstring& GetRegUninstSubkey();
int32_t GetCrashReporterAppId();
const std::string& GetCrashReporterAppName();
int32_t GetQmrAppId();
const std::string& GetQmrHost();
const std::string& GetQmrAppName();
const std::string& GetQmrAppVersion();
const std::string& GetDownloadPage();
const std::wstring& GetMsgTitle();
const std::wstring& GetMsgBtnOk();
const std::wstring& GetMsgBtnCancel();
const std::wstring& GetMsgErrorHint();
const std::wstring& GetMsgDownloadHint();
const std::vector<int32_t>& GetConstantsErrorCodes();

}  // namespace launcher_constants

#endif  // LAUNCHER_LAUNCHER_CONSTANTS_H_
