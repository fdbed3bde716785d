/* Shared by the launch benchmark's minimal programs (plain C, no C runtime)
 * and its driver: what the application records when it starts. */
#ifndef TOOLS_BENCH_BENCH_MINIMAL_H_
#define TOOLS_BENCH_BENCH_MINIMAL_H_

#include <windows.h>

/* Signalled by the application once its record is written. The driver
 * creates it (manual reset) before the first run. */
#define BENCH_APP_STARTED_EVENT L"stovrel_bench_app_started"

/* Beside the application, "<its path>.start". */
#define BENCH_APP_RECORD_SUFFIX L".start"

typedef struct BenchAppRecord {
  LONGLONG counter; /* QueryPerformanceCounter, the application's first act */
  DWORD process_id; /* so the driver can wait for the application's end */
  DWORD reserved;
} BenchAppRecord;

#endif /* TOOLS_BENCH_BENCH_MINIMAL_H_ */
