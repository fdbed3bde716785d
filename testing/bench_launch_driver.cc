// Drives the launch benchmark: starts the launcher and the baseline in turn,
// each time reading the moment the application started from the file that
// the application writes, and prints the medians.
//
// Measured per run: from just before CreateProcessW of the launcher (or the
// baseline) to the application's first instruction in main, both read from
// the performance counter, which all processes share.
//
// Usage: bench_launch_driver <rounds> <app.exe> <launcher.exe> <baseline.exe>
//            [<baseline with the launcher's imports.exe>]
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
    std::printf("cannot start: %ls (error %lu)\n", command_line.c_str(),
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
    std::printf("the application did not start: %ls\n", command_line.c_str());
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

struct Contender {
  const char* name;
  std::wstring command_line;
  std::vector<double> start_ms;
  std::vector<double> whole_ms;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr,
                 "usage: bench_launch_driver <rounds> <app.exe> <launcher.exe> "
                 "<baseline.exe> [<baseline with the launcher's imports.exe>]\n");
    return 2;
  }
  const int rounds = _wtoi(argv[1]);
  const std::wstring app = argv[2];
  const std::wstring record = app + L".start";
  std::vector<Contender> contenders;
  contenders.push_back({"launcher", L"\"" + std::wstring(argv[3]) + L"\"", {}, {}});
  contenders.push_back(
      {"baseline", L"\"" + std::wstring(argv[4]) + L"\" \"" + app + L"\"", {}, {}});
  if (argc == 6) {
    contenders.push_back({"baseline+shell32+user32", L"\"" + std::wstring(argv[5]) + L"\" \"" +
                                         app + L"\"", {}, {}});
  }

  // One unmeasured start of each, so that all find the files cached.
  for (const Contender& contender : contenders) {
    if (!TimeOne(contender.command_line, record).ok) return 1;
  }

  const size_t n = contenders.size();
  for (int i = 0; i < rounds; ++i) {
    // Rotate who goes first, so drift favours none.
    for (size_t j = 0; j < n; ++j) {
      Contender& contender = contenders[(i + j) % n];
      const Run run = TimeOne(contender.command_line, record);
      if (!run.ok) return 1;
      contender.start_ms.push_back(run.start_ms);
      contender.whole_ms.push_back(run.whole_ms);
      std::printf("round %3d %-24s start %7.2f ms  whole %7.2f ms\n", i + 1,
                  contender.name, run.start_ms, run.whole_ms);
    }
  }

  std::printf("\n%d interleaved rounds, in ms:\n", rounds);
  std::printf("  %-26s %8s  %8s  %18s\n", "", "median", "minimum",
              "whole run median");
  for (const Contender& contender : contenders) {
    std::printf("  %-26s %8.2f  %8.2f  %18.2f\n", contender.name, Median(contender.start_ms), Minimum(contender.start_ms),
                Median(contender.whole_ms));
  }
  const double baseline = Median(contenders[1].start_ms);
  std::printf("ratio launcher / baseline (medians to app start): %.3f\n",
              Median(contenders[0].start_ms) / baseline);
  if (n == 3) {
    std::printf("ratio baseline+shell32+user32 / baseline:         %.3f\n",
                Median(contenders[2].start_ms) / baseline);
  }
  return 0;
}
