// Test program: initialises the launch constants from its own (stamped)
// file, like the launcher does, and writes what came out to the file named
// by its argument: the getters' values, then every line logged.
#include <windows.h>

#include <cstdio>
#include <string>

#include "base/files/scoped_file.h"
#include "base/logging.h"
#include "launcher/launcher_constants.h"
#include "testing/hosts/launch_constants_dump.h"

namespace {

// Holds the lines logged during InitLaunchConstants; they are appended after the dump.
std::string g_log;

// Marks error messages with " E: " and every other severity with " I: ". For example, an error
// "bad tag" from "x/launcher_constants.cc" becomes "log=launcher_constants.cc E: bad tag".
bool CaptureLine(logging::LogSeverity severity, const char* file, int,
                 size_t message_start, const std::string& str) {
  const std::string path = file;
  std::string message = str.substr(message_start);
  while (!message.empty() && message.back() == '\n') message.pop_back();
  g_log += "log=" + path.substr(path.find_last_of("/\\") + 1) +
           (severity == logging::LOGGING_ERROR ? " E: " : " I: ") + message +
           "\n";
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  // The handler is in place only around InitLaunchConstants, so only what that call logs is
  // captured; the getters below run with it removed.
  logging::SetLogMessageHandler(&CaptureLine);
  launcher_constants::InitLaunchConstants();
  logging::SetLogMessageHandler(nullptr);

  namespace lc = launcher_constants;
  // The getters' results are copied into a LaunchConstants so the shared dump function writes them
  // in its fixed format.
  lc::LaunchConstants c;
  c.app_id = lc::GetAppId();
  c.aumid = lc::GetAumid();
  c.report_crash = lc::GetReportCrash();
  c.reg_uninst_rootkey = lc::GetRegUninstRootkey();
  c.reg_uninst_subkey = lc::GetRegUninstSubkey();
  c.crash_reporter_app_id = lc::GetCrashReporterAppId();
  c.crash_reporter_app_name = lc::GetCrashReporterAppName();
  c.qmr_app_id = lc::GetQmrAppId();
  c.qmr_host = lc::GetQmrHost();
  c.qmr_app_name = lc::GetQmrAppName();
  c.qmr_app_version = lc::GetQmrAppVersion();
  c.download_page = lc::GetDownloadPage();
  c.msg_title = lc::GetMsgTitle();
  c.msg_btn_ok = lc::GetMsgBtnOk();
  c.msg_btn_cancel = lc::GetMsgBtnCancel();
  c.msg_error_hint = lc::GetMsgErrorHint();
  c.msg_download_hint = lc::GetMsgDownloadHint();
  const std::string text =
      testing_util::DumpLaunchConstants(c, lc::GetConstantsErrorCodes()) +
      g_log;

  // "wb" truncates any earlier content. Exit codes: 2 for a missing argument, 3 when the file
  // cannot be opened, 4 when the write or flush fails.
  const base::ScopedFILE out(_wfopen(argv[1], L"wb"));
  if (!out.is_valid()) return 3;
  const bool ok =
      std::fwrite(text.data(), 1, text.size(), out.get()) == text.size() &&
      std::fflush(out.get()) == 0;
  return ok ? 0 : 4;
}
