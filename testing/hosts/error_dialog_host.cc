// Shows the launcher's error dialog with the launch constants of its own tag
// and the message given as its argument, then exits 0, so that a test can
// look at the box from outside and answer it.
//
// Every shell call the dialog makes is appended to "<this program's
// path>.shell_open", one line each, before it is passed on to the real
// ShellExecuteA: a call that opens nothing (an empty page) leaves no other
// trace.
#include <windows.h>

#include <shellapi.h>

#include <string>

#include "launcher/error_dialog.h"
#include "launcher/launcher_constants.h"
#include "testing/doubles/double_record.h"

namespace {

std::string Quoted(const char* text) {
  if (!text) return "null";
  std::string quoted = "\"";
  quoted.append(text).push_back('"');
  return quoted;
}

HINSTANCE WINAPI RecordingShellOpen(HWND owner, LPCSTR verb, LPCSTR file,
                                    LPCSTR parameters, LPCSTR directory,
                                    INT show) {
  wchar_t path[MAX_PATH * 4];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, ARRAYSIZE(path));
  const std::wstring record = std::wstring(path, length) + L".shell_open";
  const std::string line = std::string("owner=") + (owner ? "set" : "null") +
                           " verb=" + Quoted(verb) + " file=" + Quoted(file) +
                           " parameters=" + Quoted(parameters) +
                           " directory=" + Quoted(directory) +
                           " show=" + std::to_string(show) + "\n";
  // A lost record must not pass for a call that was never made.
  if (!double_record::AppendToFile(record, line)) ::ExitProcess(3);
  return ::ShellExecuteA(owner, verb, file, parameters, directory, show);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  launcher_constants::InitLaunchConstants();
  launcher::SetShellOpenForTesting(&RecordingShellOpen);
  launcher::ShowErrorDialog(argc > 1 ? argv[1] : L"");
  return 0;
}
