#include <cstdio>
#include <cwchar>

#include "base/win/scoped_handle.h"
#include "crash_handler/crash_handler.h"
#include "process_support/debug_log.h"

namespace crash_handler {

namespace {

// Longest reporter command line: "/crash:" + two 10-digit ids + three
// 16-digit values + four separators.
constexpr size_t kCommandLineSize = 96;

void SetVariable(const wchar_t* name, const std::wstring& value) {
  // An empty text sets the variable to empty; null would delete it.
  ::SetEnvironmentVariableW(name, value.c_str());
}

// The executable's directory with its backslash into out (MAX_PATH units);
// returns its length, 0 when there is none.
size_t ExecutableDirInto(wchar_t* out) {
  const DWORD length = ::GetModuleFileNameW(nullptr, out, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {  // failed, or cut short
    out[0] = L'\0';
    return 0;
  }
  size_t end = length;
  while (end > 0 && out[end - 1] != L'\\') --end;
  out[end] = L'\0';
  return end;
}

// reporter_dir, or the executable's directory when it is empty, then the
// reporter's name. Built without the allocator, which may be what failed.
// A path that does not fit could not be started anyway: false.
bool ReporterPathInto(const std::wstring& reporter_dir, wchar_t* out) {
  size_t length = 0;
  if (reporter_dir.empty()) {
    length = ExecutableDirInto(out);
  } else {
    if (reporter_dir.size() >= MAX_PATH) return false;
    std::wmemcpy(out, reporter_dir.c_str(), reporter_dir.size());
    length = reporter_dir.size();
  }
  const size_t name_length = sizeof(kCrashReporterExeName) / sizeof(wchar_t);
  if (length + name_length > MAX_PATH) return false;
  std::wmemcpy(out + length, kCrashReporterExeName, name_length);  // with NUL
  return true;
}

}  // namespace

void FormatCrashCommandLine(DWORD process_id, DWORD thread_id, HANDLE process,
                            HANDLE event, const void* pointers, wchar_t* out,
                            size_t size) {
  // Spelled out rather than "%p": the width and case of %p differ between C
  // runtimes, and the reporter parses exactly sixteen upper-case digits.
  std::swprintf(
      out, size, L"/crash:%lu:%lu:%016llX:%016llX:%016llX",
      static_cast<unsigned long>(process_id),
      static_cast<unsigned long>(thread_id),
      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(process)),
      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(event)),
      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointers)));
}

DWORD CrashExitCodeFor(DWORD exception_code) {
  return exception_code == kOutOfMemoryExceptionCode ? kOutOfMemoryExceptionCode
                                                     : kCrashExitCode;
}

std::wstring GetExecutableDir() {
  wchar_t dir[MAX_PATH];
  const size_t length = ExecutableDirInto(dir);
  return std::wstring(dir, length);
}

void HandleCrash(EXCEPTION_POINTERS* pointers) {
  // Both handles must be inheritable: the reporter uses their values as they
  // stand. Neither has an owner, on purpose: they must stay open while the
  // reporter may use them, and the process ends below with them open.
  SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
  HANDLE event = ::CreateEventW(&inheritable, TRUE, FALSE, nullptr);
  HANDLE process =
      ::OpenProcess(PROCESS_ALL_ACCESS, TRUE, ::GetCurrentProcessId());

  // CreateProcessW may write into its command line, so it lives in a
  // writable buffer; on the stack, as the crash may be a lack of memory.
  wchar_t command_line[kCommandLineSize];
  FormatCrashCommandLine(::GetCurrentProcessId(), ::GetCurrentThreadId(),
                         process, event, pointers, command_line,
                         kCommandLineSize);

  const CrashHandlerConfig& config = GetCrashHandlerConfig();
  wchar_t app_id[16];
  std::swprintf(app_id, 16, L"%d", static_cast<int>(config.app_id));
  ::SetEnvironmentVariableW(L"crash_report_app_id", app_id);
  SetVariable(L"crash_report_app_name", config.app_name);
  SetVariable(L"crash_report_app_version", config.app_version);
  SetVariable(L"crash_report_device_id", config.device_id);
  SetVariable(L"crash_report_user_id", config.user_id);

  const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
  const DWORD code = record->ExceptionCode;
  if (code == 0) {
    process_support::DebugLog("[zq_crash] no get_crash_info_func");
  } else {
    char where[48];
    std::snprintf(where, sizeof(where), "at 0x%llx",
                  static_cast<unsigned long long>(
                      reinterpret_cast<uintptr_t>(record->ExceptionAddress)));
    process_support::DebugLog(
        "[zq_crash] code `0x%x` of get_crash_info_func != code `0x%x` "
        "of this crash %s",
        0u, static_cast<unsigned int>(code), where);
  }

  wchar_t reporter[MAX_PATH];
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION child = {};
  if (ReporterPathInto(config.reporter_dir, reporter) &&
      ::CreateProcessW(reporter, command_line, nullptr, nullptr, TRUE, 0,
                       nullptr, nullptr, &startup, &child)) {
    // Closed after the wait, in reverse order: the process's handle first.
    const base::win::ScopedHandle reporter_thread(child.hThread);
    const base::win::ScopedHandle reporter_process(child.hProcess);
    ::WaitForSingleObject(event, kCrashReporterWaitMs);
  }

  ::TerminateProcess(::GetCurrentProcess(), CrashExitCodeFor(code));
  // TerminateProcess on the own process does not come back; should it,
  // leave anyway.
  ::ExitProcess(CrashExitCodeFor(code));
}

}  // namespace crash_handler
