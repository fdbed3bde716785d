// Stands in for the application's main and tray executables, which tests copy
// under the names the launcher looks for. Each run appends what it was given
// to "<own path>.record" (UTF-8): a line "cmd:" with its whole command line
// and a line "cwd:" with its working directory. With the switch
// "stay_alive_ms=N" it then stays alive for N ms (at most 5 minutes) so
// tests can see it running.
#include <windows.h>

#include <cwchar>
#include <string>

#include "testing/double_record.h"

namespace {

using double_record::ToUtf8;

void AppendRecord(const std::string& record) {
  wchar_t exe[MAX_PATH * 4];
  const DWORD len = ::GetModuleFileNameW(nullptr, exe, MAX_PATH * 4);
  if (len == 0 || len >= MAX_PATH * 4) return;
  const std::wstring path = std::wstring(exe, len) + L".record";
  double_record::AppendToFile(path, record);
}

DWORD StayAliveMs(const wchar_t* command_line) {
  const wchar_t* found = std::wcsstr(command_line, L"--stay_alive_ms=");
  if (!found) return 0;
  const unsigned long ms =
      std::wcstoul(found + std::wcslen(L"--stay_alive_ms="), nullptr, 10);
  return ms > 300000 ? 300000 : static_cast<DWORD>(ms);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const wchar_t* command_line = ::GetCommandLineW();
  AppendRecord("cmd:" + ToUtf8(command_line) +
               "\ncwd:" + ToUtf8(double_record::CurrentDirectory()) + "\n");
  if (const DWORD ms = StayAliveMs(command_line)) ::Sleep(ms);
  return 0;
}
