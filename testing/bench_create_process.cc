// The baseline of the launch benchmark: the least a launcher can do, one
// CreateProcessW of the application named by its command line, and exit.
// A GUI program like the launcher, so neither gets a console.
//
// Built twice: plain, importing only kernel32 and the C runtime; and with
// BENCH_LAUNCHER_IMPORTS, importing shell32 and user32 as the launcher does
// (it splits its command line with shell32 and reports a missing argument in
// a message box), to show what loading those two DLLs costs by itself.
#include <windows.h>

#ifdef BENCH_LAUNCHER_IMPORTS
#include <shellapi.h>
#endif

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR application, int) {
#ifdef BENCH_LAUNCHER_IMPORTS
  (void)application;
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (!argv || argc < 2) {
    ::MessageBoxW(nullptr, L"usage: bench_create_process <application>",
                  L"bench", MB_OK);
    return 2;
  }
  std::wstring command_line = L"\"" + std::wstring(argv[1]) + L"\"";
  ::LocalFree(argv);
#else
  if (!application || !*application) return 2;
  std::wstring command_line = application;
#endif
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
