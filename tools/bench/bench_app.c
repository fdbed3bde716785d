/* The application of the launch benchmark: a minimal GUI program without a C
 * runtime (its entry is the image's entry point), so that nothing runs in it
 * before its first act, reading the performance counter. It then writes that
 * value and its process id to "<its path>.start", signals the driver and
 * exits. */
#include "tools/bench/bench_minimal.h"

/* Static, not on the stack: a frame beyond a page would need the C
 * runtime's stack probe. */
static wchar_t g_path[MAX_PATH + 16];

void BenchAppEntry(void) {
  BenchAppRecord record = {0, 0, 0};
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  record.counter = now.QuadPart;
  record.process_id = GetCurrentProcessId();

  DWORD length = GetModuleFileNameW(NULL, g_path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) ExitProcess(1);
  const wchar_t* suffix = BENCH_APP_RECORD_SUFFIX;
  while (*suffix) g_path[length++] = *suffix++;
  g_path[length] = L'\0';

  HANDLE file =
      CreateFileW(g_path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) ExitProcess(2);
  DWORD written = 0;
  const BOOL ok = WriteFile(file, &record, sizeof(record), &written, NULL);
  CloseHandle(file);
  if (!ok || written != sizeof(record)) ExitProcess(3);

  HANDLE started =
      OpenEventW(EVENT_MODIFY_STATE, FALSE, BENCH_APP_STARTED_EVENT);
  if (!started) ExitProcess(4);
  SetEvent(started);
  CloseHandle(started);
  ExitProcess(0);
}
