/*
 * Fills one process-wide LaunchConstants from a JSON tag read out of the launcher's own
 * executable, then serves its fields through getters. InitLaunchConstants reads the tag. With no
 * tag or an empty one it writes the defaults and records kNoTagCode. With text that does not parse
 * it writes the defaults and records kBadTagCode. Otherwise ReadFromTag overwrites only the fields
 * whose keys exist with the matching type. All three paths end in SetDerivedConstants, which
 * derives the four event-reporting fields from oversea, so it has to run after oversea is final.
 */
#include "launcher/launcher_constants.h"

#include "base/json/json_reader.h"
#include "base/json/json_string_value_serializer.h"
#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"
#include "base/values.h"
#include "pe_tag_helper/executable_tag.h"
#include "pe_tag_helper/tag_keys.h"

// The event-collection hosts are chosen at build time (see the CMake cache
// variables of the same names), so a test build can post to a local server.
#ifndef STOVREL_QMR_HOST_DOMESTIC
#define STOVREL_QMR_HOST_DOMESTIC "events.stovrel.com"
#endif
#ifndef STOVREL_QMR_HOST_OVERSEAS
#define STOVREL_QMR_HOST_OVERSEAS "events.stovrel-global.com"
#endif

namespace launcher_constants {

namespace {

// The event app ids of the two regions; SetDerivedConstants picks one of them by oversea.
constexpr int32_t kQmrAppIdDomestic = 430651;
constexpr int32_t kQmrAppIdOverseas = 423531;
constexpr char kQmrAppName[] = "stovrel_project_launcher";
constexpr char kQmrAppVersion[] = "1.0.0";

// Until InitLaunchConstants runs it holds LaunchConstants' member initialisers, so zeros and empty
// strings; a tag key that is missing keeps those values.
LaunchConstants g_constants;
// Only InitLaunchConstants appends here, at most one code per call, and nothing clears the list.
std::vector<int32_t> g_error_codes;

void ReadWideStringKey(const base::Value& root, const std::string& key,
                       std::wstring* out) {
  // Only a string member replaces the field, as with the other readers.
  std::string text;
  if (ReadStringKey(root, key, &text)) *out = base::UTF8ToWide(text);
}

// A missing key leaves the field as it is; on this path that is its start
// value, not the default.
void ReadFromTag(const base::Value& root) {
  LaunchConstants& c = g_constants;
  // The order of these reads is the order of the "cant find" lines, which the tests compare line
  // for line.
  ReadIntKey(root, "app_id", &c.app_id);
  ReadWideStringKey(root, "aumid", &c.aumid);
  ReadBoolKey(root, "report_crash", &c.report_crash);
  ReadIntKey(root, "reg_uninst_rootkey", &c.reg_uninst_rootkey);
  ReadWideStringKey(root, "reg_uninst_subkey", &c.reg_uninst_subkey);
  ReadIntKey(root, "crash_reporter_app_id", &c.crash_reporter_app_id);
  // The narrow string fields go through ReadStringKey directly; only the wide ones need the UTF-8
  // conversion.
  ReadStringKey(root, "crash_reporter_app_name", &c.crash_reporter_app_name);
  ReadBoolKey(root, "oversea", &c.oversea);
  ReadStringKey(root, "download_page", &c.download_page);
  ReadWideStringKey(root, "msg_title", &c.msg_title);
  ReadWideStringKey(root, "msg_btn_ok", &c.msg_btn_ok);
  ReadWideStringKey(root, "msg_btn_cancel", &c.msg_btn_cancel);
  ReadWideStringKey(root, "msg_error_hint", &c.msg_error_hint);
  ReadWideStringKey(root, "msg_download_hint", &c.msg_download_hint);
}

void SetDerivedConstants() {
  LaunchConstants& c = g_constants;
  // Example: with oversea true from the tag, the overseas id and host are chosen; the defaults
  // path sets oversea to false first, so it always gets the domestic pair.
  c.qmr_app_id = c.oversea ? kQmrAppIdOverseas : kQmrAppIdDomestic;
  c.qmr_host =
      c.oversea ? STOVREL_QMR_HOST_OVERSEAS : STOVREL_QMR_HOST_DOMESTIC;
  c.qmr_app_name = kQmrAppName;
  c.qmr_app_version = kQmrAppVersion;
}

}  // namespace

void InitLaunchConstants() {
  // A path longer than the buffer comes back cut short and then has no tag,
  // which ends in the defaults like any other missing tag.
  std::string tag;
  // A failed read and an empty tag are handled the same way: kNoTagCode and the defaults.
  if (!pe_tag_helper::ReadExecutableTag(&tag) || tag.empty()) {
    g_error_codes.push_back(kNoTagCode);
    LOG(ERROR) << "Get pe tag failed, init by default constants!";
    SetDefaultLaunchConstants();
    SetDerivedConstants();
    return;
  }

  int error_code = 0;
  std::string error_message;
  base::JSONStringValueDeserializer deserializer(
      tag, base::JSON_PARSE_CHROMIUM_EXTENSIONS);
  std::unique_ptr<base::Value> root =
      deserializer.Deserialize(&error_code, &error_message);
  // Same outcome as the no-tag path, but the parser's code and message are logged first and the
  // recorded code is kBadTagCode.
  if (!root) {
    LOG(ERROR) << "Pe tag info deserialize error code: " << error_code
               << ", msg: " << error_message;
    g_error_codes.push_back(kBadTagCode);
    LOG(ERROR) << "Parse pe tag info failed, init by default constants!";
    SetDefaultLaunchConstants();
    SetDerivedConstants();
    return;
  }

  // A root that is no object has no members: every key is reported missing.
  ReadFromTag(*root);
  root.reset();
  SetDerivedConstants();
}

// Leaves the four derived event fields alone, so each caller follows it with SetDerivedConstants.
// Both ids become -1 here, unlike the 0 that a missing key leaves on the tag path.
void SetDefaultLaunchConstants() {
  LaunchConstants& c = g_constants;
  c.app_id = -1;
  c.aumid.clear();
  c.report_crash = false;
  c.reg_uninst_rootkey = 0;
  c.reg_uninst_subkey.clear();
  c.crash_reporter_app_id = -1;
  c.crash_reporter_app_name.clear();
  c.oversea = false;
  c.download_page.clear();
  c.msg_title = L"Error";
  c.msg_btn_ok = L"Ok";
  c.msg_btn_cancel = L"Cancel";
  c.msg_error_hint = L"Error: ";
  c.msg_download_hint.clear();
}

// Each reader logs one ERROR line per absent or wrong-typed key, so a sparse tag logs one line for
// every key it lacks.
bool ReadIntKey(const base::Value& root, const std::string& key, int32_t* out) {
  if (pe_tag_helper::ReadTagKey(root, key, out)) return true;
  LOG(ERROR) << "Launcher pe parser cant find int key: " << key;
  return false;
}

bool ReadStringKey(const base::Value& root, const std::string& key,
                   std::string* out) {
  if (pe_tag_helper::ReadTagKey(root, key, out)) return true;
  LOG(ERROR) << "Launcher pe parser cant find str key: " << key;
  return false;
}

bool ReadBoolKey(const base::Value& root, const std::string& key, bool* out) {
  if (pe_tag_helper::ReadTagKey(root, key, out)) return true;
  LOG(ERROR) << "Launcher pe parser cant find bool key: " << key;
  return false;
}

// Before InitLaunchConstants these return the start values; the string getters hand out references
// into g_constants.
int32_t GetAppId() { return g_constants.app_id; }
const std::wstring& GetAumid() { return g_constants.aumid; }
bool GetReportCrash() { return g_constants.report_crash; }
int32_t GetRegUninstRootkey() { return g_constants.reg_uninst_rootkey; }
const std::wstring& GetRegUninstSubkey() {
  return g_constants.reg_uninst_subkey;
}
int32_t GetCrashReporterAppId() { return g_constants.crash_reporter_app_id; }
const std::string& GetCrashReporterAppName() {
  return g_constants.crash_reporter_app_name;
}
int32_t GetQmrAppId() { return g_constants.qmr_app_id; }
const std::string& GetQmrHost() { return g_constants.qmr_host; }
const std::string& GetQmrAppName() { return g_constants.qmr_app_name; }
const std::string& GetQmrAppVersion() { return g_constants.qmr_app_version; }
const std::string& GetDownloadPage() { return g_constants.download_page; }
const std::wstring& GetMsgTitle() { return g_constants.msg_title; }
const std::wstring& GetMsgBtnOk() { return g_constants.msg_btn_ok; }
const std::wstring& GetMsgBtnCancel() { return g_constants.msg_btn_cancel; }
const std::wstring& GetMsgErrorHint() { return g_constants.msg_error_hint; }
const std::wstring& GetMsgDownloadHint() {
  return g_constants.msg_download_hint;
}
// Empty after a tag that parses; otherwise it holds kNoTagCode or kBadTagCode.
const std::vector<int32_t>& GetConstantsErrorCodes() { return g_error_codes; }

}  // namespace launcher_constants
