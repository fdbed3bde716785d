// The baseline of the launch benchmark: the least a launcher can do, one
// CreateProcessW of the application named by its command line, and exit.
// A GUI program like the launcher, so neither gets a console.
#include <windows.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR application, int) {
  if (!application || !*application) return 2;
  std::wstring command_line = application;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &info))
    return 1;
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);
  return 0;
}
