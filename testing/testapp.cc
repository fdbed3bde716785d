// Stands in for the application's main and tray executables, which tests copy
// under the names the launcher looks for. Each run appends what it was given
// to "<own path>.record" (UTF-8): a line "cmd:" with its whole command line
// and a line "cwd:" with its working directory. With the switch
// "stay_alive_ms=N" it then stays alive for N ms (at most 5 minutes) so
// tests can see it running.
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(),
                                         static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string out(size, '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                        out.data(), size, nullptr, nullptr);
  return out;
}

void AppendRecord(const std::string& record) {
  wchar_t exe[MAX_PATH * 4];
  const DWORD len = ::GetModuleFileNameW(nullptr, exe, MAX_PATH * 4);
  if (len == 0 || len >= MAX_PATH * 4) return;
  const std::wstring path = std::wstring(exe, len) + L".record";
  HANDLE file = ::CreateFileW(path.c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written,
              nullptr);
  ::CloseHandle(file);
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
  wchar_t cwd[MAX_PATH * 4] = {};
  ::GetCurrentDirectoryW(MAX_PATH * 4, cwd);
  AppendRecord("cmd:" + ToUtf8(command_line) + "\ncwd:" + ToUtf8(cwd) + "\n");
  if (const DWORD ms = StayAliveMs(command_line)) ::Sleep(ms);
  return 0;
}
