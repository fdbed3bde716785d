/* The baselines of the launch benchmark: minimal GUI programs without a C
 * runtime (the entry is the image's entry point) that start the application
 * named by the rest of their command line and exit.
 *
 * bench_bare:  nothing but CreateProcessW of the application.
 * bench_floor (BENCH_FLOOR): bare plus the two shell32 calls that every run
 *              of a launcher makes before it can start anything: splitting
 *              its command line (CommandLineToArgvW) and setting the
 *              process's AppUserModelID. */
#include <windows.h>

#ifdef BENCH_FLOOR
#include <shellapi.h>
#include <shobjidl.h>
#endif

/* Everything behind the program's own name, which may be quoted. */
static wchar_t* SkipProgramName(wchar_t* command_line) {
  wchar_t* p = command_line;
  if (*p == L'"') {
    for (++p; *p && *p != L'"'; ++p) {
    }
    if (*p) ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}

void BenchBaselineEntry(void) {
  wchar_t* command_line = GetCommandLineW();
#ifdef BENCH_FLOOR
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(command_line, &argc);
  if (!argv) ExitProcess(2);
  LocalFree(argv);
  SetCurrentProcessExplicitAppUserModelID(L"Stovrel.App");
#endif
  wchar_t* application = SkipProgramName(command_line);
  if (!*application) ExitProcess(2);

  STARTUPINFOW startup;
  PROCESS_INFORMATION info;
  /* Not memset: there is no C runtime to provide it. */
  SecureZeroMemory(&startup, sizeof(startup));
  startup.cb = sizeof(startup);
  if (!CreateProcessW(NULL, application, NULL, NULL, FALSE, 0, NULL, NULL,
                      &startup, &info))
    ExitProcess(1);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  ExitProcess(0);
}
