// Drives the launch benchmark: starts the launcher and the baseline in turn,
// each time reading the moment the application started from the file that
// the application writes, and prints the medians.
//
// Measured per run: from just before CreateProcessW of the launcher (or the
// baseline) to the application's first instruction in main, both read from
// the performance counter, which all processes share.
//
// Usage: bench_launch_driver <pairs> <launcher.exe> <baseline.exe> <app.exe>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Run {
  bool ok = false;
  double start_ms = 0;  // to the application's start
  double whole_ms = 0;  // to the end of the started program itself
};

double Milliseconds(LONGLONG ticks) {
  LARGE_INTEGER frequency;
  ::QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(ticks) /
         static_cast<double>(frequency.QuadPart);
}

bool ReadCounter(const std::wstring& path, LONGLONG* value) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char text[32] = {};
  DWORD read = 0;
  ::ReadFile(file, text, sizeof(text) - 1, &read, nullptr);
  ::CloseHandle(file);
  *value = _strtoi64(text, nullptr, 10);
  return read > 0;
}

Run TimeOne(const std::wstring& command_line, const std::wstring& record) {
  Run run;
  ::DeleteFileW(record.c_str());
  std::wstring text = command_line;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  LARGE_INTEGER before;
  ::QueryPerformanceCounter(&before);
  // Detached, as when started from the desktop: no console to write to.
  if (!::CreateProcessW(nullptr, text.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS, nullptr, nullptr, &startup, &info)) {
    std::fprintf(stderr, "cannot start: %ls (error %lu)\n", command_line.c_str(),
                 ::GetLastError());
    return run;
  }
  ::CloseHandle(info.hThread);
  LONGLONG app_start = 0;
  const ULONGLONG deadline = ::GetTickCount64() + 15000;
  while (!ReadCounter(record, &app_start) && ::GetTickCount64() < deadline)
    ::Sleep(2);
  // The program's own end; the launcher holds its single-instance mutex
  // until then, so the next run must not overlap it.
  ::WaitForSingleObject(info.hProcess, 30000);
  LARGE_INTEGER after;
  ::QueryPerformanceCounter(&after);
  ::CloseHandle(info.hProcess);
  if (app_start == 0) {
    std::fprintf(stderr, "the application did not start: %ls\n",
                 command_line.c_str());
    return run;
  }
  run.ok = true;
  run.start_ms = Milliseconds(app_start - before.QuadPart);
  run.whole_ms = Milliseconds(after.QuadPart - before.QuadPart);
  ::Sleep(20);  // let the application finish exiting
  return run;
}

double Minimum(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) {
    std::fprintf(stderr,
                 "usage: bench_launch_driver <pairs> <launcher.exe> "
                 "<baseline.exe> <app.exe>\n");
    return 2;
  }
  const int pairs = _wtoi(argv[1]);
  const std::wstring launcher = L"\"" + std::wstring(argv[2]) + L"\"";
  const std::wstring baseline =
      L"\"" + std::wstring(argv[3]) + L"\" \"" + argv[4] + L"\"";
  const std::wstring record = std::wstring(argv[4]) + L".start";

  // One unmeasured start of each, so that both find the files cached.
  if (!TimeOne(launcher, record).ok || !TimeOne(baseline, record).ok) return 1;

  std::vector<double> launcher_start, baseline_start, launcher_whole,
      baseline_whole;
  for (int i = 0; i < pairs; ++i) {
    // Alternate which goes first, so drift favours neither.
    const bool launcher_first = i % 2 == 0;
    for (int j = 0; j < 2; ++j) {
      const bool is_launcher = (j == 0) == launcher_first;
      const Run run = TimeOne(is_launcher ? launcher : baseline, record);
      if (!run.ok) return 1;
      (is_launcher ? launcher_start : baseline_start).push_back(run.start_ms);
      (is_launcher ? launcher_whole : baseline_whole).push_back(run.whole_ms);
      std::printf("pair %2d %-8s start %7.2f ms  whole %7.2f ms\n", i + 1,
                  is_launcher ? "launcher" : "baseline", run.start_ms,
                  run.whole_ms);
    }
  }
  const double launcher_median = Median(launcher_start);
  const double baseline_median = Median(baseline_start);
  std::printf("\n%d interleaved pairs, medians:\n", pairs);
  std::printf("  to application start: launcher %.2f ms, baseline %.2f ms, "
              "ratio %.3f\n",
              launcher_median, baseline_median, launcher_median / baseline_median);
  std::printf("  whole program run:    launcher %.2f ms, baseline %.2f ms\n",
              Median(launcher_whole), Median(baseline_whole));
  std::printf("minimum to application start: launcher %.2f ms, baseline %.2f ms\n",
              Minimum(launcher_start), Minimum(baseline_start));
  return 0;
}
