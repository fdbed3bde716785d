// Drives the launch benchmark (tools/bench_launch.sh): starts the two
// baselines and the launcher (crash reporting off, then on) in interleaved
// rounds, and prints, for each, how long the application took to start, the
// spread, the ratios to the baselines and the peak working set.
//
// A start is timed from just before this driver's CreateProcessW of the
// program to the application's first statement, both read from the
// performance counter, which all processes share. The driver does not poll
// while a timed run goes on: it blocks on the program's end and on the event
// that the application signals after writing its record, and it waits for
// the application's end too, so no two runs overlap.
//
// Peak working sets come from separate rounds after the timed ones: the
// counter of a process that has ended is not always still readable, so the
// driver reads it every millisecond while the program runs and once more
// after its end, and keeps the largest value.
//
// Usage: bench_launch_driver [--event_server] <rounds> <memory rounds>
//            <app.exe> <bare.exe> <floor.exe> <launcher.exe>
//            <launcher with crash reporting.exe>
// With --event_server the local event-collection stand-in listens on
// 127.0.0.1:443 (the launchers must be builds that post to localhost), so
// the launcher's event is a real HTTPS post.
//
//        bench_launch_driver --imports <program.exe>
// prints the program's size and the DLLs it loads at start and on first use,
// each checked against the system folder.
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/process/process.h"
#include "base/win/scoped_handle.h"
#include "testing/doubles/event_server.h"
#include "testing/helpers/pe_imports.h"
#include "tools/bench/bench_minimal.h"

namespace {

using base::win::ScopedHandle;

constexpr DWORD kStartTimeoutMs = 15000;
constexpr DWORD kRunTimeoutMs = 120000;

struct Contender {
  const char* name = nullptr;
  std::wstring command_line;
  std::vector<double> start_ms;  // to the application's first statement
  std::vector<double> whole_ms;  // to the end of the program itself
  std::vector<double> peak_mib;  // peak working set
};

struct Run {
  bool ok = false;
  double start_ms = 0;
  double whole_ms = 0;
  SIZE_T peak_bytes = 0;
};

double TicksToMs(LONGLONG ticks) {
  LARGE_INTEGER frequency;
  ::QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(ticks) /
         static_cast<double>(frequency.QuadPart);
}

bool ReadRecord(const std::wstring& path, BenchAppRecord* record) {
  const ScopedHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        0, nullptr));
  DWORD read = 0;
  return file &&
         ::ReadFile(file.get(), record, sizeof(*record), &read, nullptr) &&
         read == sizeof(*record);
}

SIZE_T PeakWorkingSet(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof(counters);
  if (!::GetProcessMemoryInfo(process, &counters, sizeof(counters))) return 0;
  return counters.PeakWorkingSetSize;
}

// One start of a contender. With watch_memory the driver reads the
// program's peak working set while it runs (which costs the program time, so
// such runs are not timed).
Run RunOnce(const Contender& contender, const std::wstring& record_path,
            HANDLE app_started, bool watch_memory) {
  Run run;
  ::DeleteFileW(record_path.c_str());
  ::ResetEvent(app_started);
  // Raw, not the tests' starter: nothing may come between the clock and
  // the start it times.
  std::wstring command_line = contender.command_line;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  LARGE_INTEGER before;
  ::QueryPerformanceCounter(&before);
  // Detached, as when started from the desktop: no console to write to.
  if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS, nullptr, nullptr, &startup, &info)) {
    std::printf("cannot start %s: error %lu\n", contender.name,
                ::GetLastError());
    return run;
  }
  const ScopedHandle thread(info.hThread);
  const base::Process program(info.hProcess);

  DWORD waited;
  if (watch_memory) {
    const ULONGLONG deadline = ::GetTickCount64() + kRunTimeoutMs;
    while ((waited = ::WaitForSingleObject(program.Handle(), 1)) ==
               WAIT_TIMEOUT &&
           ::GetTickCount64() < deadline) {
      run.peak_bytes =
          std::max(run.peak_bytes, PeakWorkingSet(program.Handle()));
    }
    run.peak_bytes = std::max(run.peak_bytes, PeakWorkingSet(program.Handle()));
  } else {
    waited = ::WaitForSingleObject(program.Handle(), kRunTimeoutMs);
  }
  LARGE_INTEGER after;
  ::QueryPerformanceCounter(&after);
  if (waited != WAIT_OBJECT_0) {
    std::printf("%s did not end within %lu ms\n", contender.name,
                kRunTimeoutMs);
    ::TerminateProcess(program.Handle(), 1);
    return run;
  }

  BenchAppRecord record = {};
  if (::WaitForSingleObject(app_started, kStartTimeoutMs) != WAIT_OBJECT_0 ||
      !ReadRecord(record_path, &record)) {
    std::printf("the application did not start from %s\n", contender.name);
    return run;
  }
  // The application ends right after its record; the next run must not
  // overlap its exit.
  const base::Process app =
      base::Process::OpenWithAccess(record.process_id, SYNCHRONIZE);
  if (app.IsValid()) ::WaitForSingleObject(app.Handle(), kStartTimeoutMs);
  run.ok = true;
  run.start_ms = TicksToMs(record.counter - before.QuadPart);
  run.whole_ms = TicksToMs(after.QuadPart - before.QuadPart);
  return run;
}

// The value below which the given share of the sorted values lies, linear
// between neighbours.
double Quantile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  const double position = share * static_cast<double>(values.size() - 1);
  const size_t low = static_cast<size_t>(position);
  const size_t high = std::min(low + 1, values.size() - 1);
  return values[low] +
         (values[high] - values[low]) * (position - static_cast<double>(low));
}

double Median(const std::vector<double>& values) {
  return Quantile(values, 0.5);
}

std::wstring Quoted(const wchar_t* text) {
  return L"\"" + std::wstring(text) + L"\"";
}

void PrintTarget(const char* what, double value, double target) {
  std::printf("  %-52s %6.2f  (target at most %.1f: %s)\n", what, value, target,
              value <= target ? "met" : "NOT met");
}

int PrintImports(const wchar_t* path) {
  const base::FilePath program(path);
  testing_util::PeImports imports;
  WIN32_FILE_ATTRIBUTE_DATA attributes;
  if (!::GetFileAttributesExW(path, GetFileExInfoStandard, &attributes) ||
      !testing_util::ReadPeImports(program, &imports)) {
    std::printf("cannot read %ls\n", path);
    return 1;
  }
  const ULONGLONG size =
      (static_cast<ULONGLONG>(attributes.nFileSizeHigh) << 32) |
      attributes.nFileSizeLow;
  std::printf("%ls: %llu bytes (%.1f KiB; %s the limit of 1 MiB)\n",
              program.BaseName().value().c_str(), size, size / 1024.0,
              size < 1024 * 1024 ? "under" : "NOT under");
  const auto print = [](const char* title,
                        const std::vector<std::string>& names) {
    std::printf("%s\n", title);
    if (names.empty()) std::printf("  (none)\n");
    for (const std::string& name : names) {
      std::printf("  %-16s %s\n", name.c_str(),
                  testing_util::IsSystemDll(name) ? "system DLL"
                                                  : "NOT in the system folder");
    }
  };
  print("Loaded with the program (import table):", imports.at_start);
  print("Loaded on first use (delay-loaded):", imports.delay_loaded);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wstring(argv[1]) == L"--imports")
    return PrintImports(argv[2]);
  bool with_event_server = false;
  if (argc > 1 && std::wstring(argv[1]) == L"--event_server") {
    with_event_server = true;
    ++argv;
    --argc;
  }
  if (argc != 8) {
    std::fprintf(stderr,
                 "usage: bench_launch_driver [--event_server] <rounds> "
                 "<memory rounds> <app.exe> <bare.exe> <floor.exe> "
                 "<launcher.exe> <launcher with crash reporting.exe>\n");
    return 2;
  }
  const int rounds = _wtoi(argv[1]);
  const int memory_rounds = _wtoi(argv[2]);
  const std::wstring app = argv[3];
  const std::wstring record_path = app + BENCH_APP_RECORD_SUFFIX;
  if (rounds < 1 || memory_rounds < 1) {
    std::fprintf(stderr, "rounds and memory rounds must be at least 1\n");
    return 2;
  }

  // Order matters below: bare, floor, then the launchers.
  // clang-format off
  const std::pair<const char*, std::wstring> programs[] = {
      {"bare", Quoted(argv[4]) + L" " + Quoted(app.c_str())},
      {"floor", Quoted(argv[5]) + L" " + Quoted(app.c_str())},
      {"launcher, crash reporting off", Quoted(argv[6])},
      {"launcher, crash reporting on", Quoted(argv[7])},
  };
  // clang-format on
  std::vector<Contender> contenders;
  for (const auto& [name, command_line] : programs) {
    Contender contender;
    contender.name = name;
    contender.command_line = command_line;
    contenders.push_back(contender);
  }
  const size_t n = contenders.size();

  const ScopedHandle app_started(
      ::CreateEventW(nullptr, TRUE, FALSE, BENCH_APP_STARTED_EVENT));
  if (!app_started.is_valid()) {
    std::printf("cannot create the start event: error %lu\n", ::GetLastError());
    return 1;
  }
  std::unique_ptr<testing_util::EventServer> event_server;
  if (with_event_server) {
    event_server = std::make_unique<testing_util::EventServer>();
    if (!event_server->Start()) {
      std::printf("the event server did not start: %s\n",
                  event_server->error().c_str());
      return 1;
    }
  }

  // One unmeasured start of each, so that all find their files cached.
  for (const Contender& contender : contenders) {
    if (!RunOnce(contender, record_path, app_started.get(), false).ok) return 1;
  }

  std::printf("Time to the application's start, in ms, by round:\n");
  std::printf("round");
  for (const Contender& contender : contenders)
    std::printf(" | %-29s", contender.name);
  std::printf("\n");
  for (int i = 0; i < rounds; ++i) {
    std::vector<double> row(n);
    // Rotate who goes first, so that drift favours none.
    for (size_t j = 0; j < n; ++j) {
      const size_t k = (static_cast<size_t>(i) + j) % n;
      const Run run =
          RunOnce(contenders[k], record_path, app_started.get(), false);
      if (!run.ok) return 1;
      contenders[k].start_ms.push_back(run.start_ms);
      contenders[k].whole_ms.push_back(run.whole_ms);
      row[k] = run.start_ms;
    }
    std::printf("%5d", i + 1);
    for (const double value : row) std::printf(" | %29.2f", value);
    std::printf("\n");
  }

  for (int i = 0; i < memory_rounds; ++i) {
    for (size_t j = 0; j < n; ++j) {
      const size_t k = (static_cast<size_t>(i) + j) % n;
      const Run run =
          RunOnce(contenders[k], record_path, app_started.get(), true);
      if (!run.ok) return 1;
      contenders[k].peak_mib.push_back(static_cast<double>(run.peak_bytes) /
                                       (1024.0 * 1024.0));
    }
  }
  if (event_server) event_server->Stop();

  const double bare = Median(contenders[0].start_ms);
  const double floor = Median(contenders[1].start_ms);
  const double floor_peak = Median(contenders[1].peak_mib);
  std::printf(
      "\n%d interleaved rounds. Time from the driver's CreateProcessW of the "
      "program to the\napplication's first statement, in ms; whole run: to "
      "the program's own end; peak\nworking set: median of %d further "
      "rounds, in MiB.\n\n",
      rounds, memory_rounds);
  std::printf("  %-29s %7s %7s %7s %7s %7s %7s %7s %9s %8s\n", "program",
              "median", "min", "q1", "q3", "max", "/floor", "/bare",
              "whole run", "peak WS");
  for (const Contender& c : contenders) {
    const double median = Median(c.start_ms);
    std::printf(
        "  %-29s %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %9.2f %8.2f\n",
        c.name, median, Quantile(c.start_ms, 0), Quantile(c.start_ms, 0.25),
        Quantile(c.start_ms, 0.75), Quantile(c.start_ms, 1), median / floor,
        median / bare, Median(c.whole_ms), Median(c.peak_mib));
  }
  std::printf("\nTargets (ratios of medians):\n");
  PrintTarget("app start, crash reporting off / floor",
              Median(contenders[2].start_ms) / floor, 1.1);
  PrintTarget("app start, crash reporting on / floor",
              Median(contenders[3].start_ms) / floor, 1.5);
  PrintTarget("peak working set, crash reporting off / floor",
              Median(contenders[2].peak_mib) / floor_peak, 1.3);
  PrintTarget("peak working set, crash reporting on / floor",
              Median(contenders[3].peak_mib) / floor_peak, 1.3);
  return 0;
}
