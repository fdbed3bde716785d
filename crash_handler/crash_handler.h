#ifndef CRASH_HANDLER_CRASH_HANDLER_H_
#define CRASH_HANDLER_CRASH_HANDLER_H_

#include <windows.h>

#include <cstdint>
#include <string>

namespace crash_handler {

// What a crash hands to the crash reporter besides the crash itself. One
// process-wide instance; written on the main thread at start-up (and once
// more after a version switch), read only by HandleCrash.
struct CrashHandlerConfig {
  int32_t app_id = 0;
  std::wstring app_name;
  std::wstring app_version;
  std::wstring device_id;
  std::wstring user_id;
  // Empty, or a directory ending in a separator: the reporter's file name is
  // appended to it as it stands.
  std::wstring reporter_dir;
};

const CrashHandlerConfig& GetCrashHandlerConfig();

// Stores the id and the name (a null name leaves the old one), then arms the
// crash hooks for the rest of the process. Called once.
void InstallCrashHandler(int app_id, const char* app_name);
// UTF-8 in. A null argument leaves its field as it is; any other text, the
// empty one included, replaces it.
void SetCrashReportInfo(const char* app_version, const char* device_id,
                        const char* user_id);
void SetCrashReporterDir(const char* dir);

// The hooks that InstallCrashHandler registers.
LONG WINAPI CrashUnhandledExceptionFilter(EXCEPTION_POINTERS* pointers);
LONG CALLBACK CrashVectoredExceptionHandler(EXCEPTION_POINTERS* pointers);
void __cdecl CrashInvalidParameterHandler(const wchar_t* expression,
                                          const wchar_t* function,
                                          const wchar_t* file,
                                          unsigned int line,
                                          uintptr_t reserved);
void __cdecl CrashPurecallHandler();
void __cdecl CrashAbortSignalHandler(int signal);

// The hand-off to the crash reporter.
constexpr wchar_t kCrashReporterExeName[] = L"zq_crash_reporter.exe";
// How long the crashing process waits for the reporter's signal.
constexpr DWORD kCrashReporterWaitMs = 60000;
constexpr DWORD kOutOfMemoryExceptionCode = 0xE0000008;
constexpr DWORD kCrashExitCode = 0x7A71;

// Starts the reporter for the crash described by pointers, waits for its
// signal and ends the process. Never returns.
[[noreturn]] void HandleCrash(EXCEPTION_POINTERS* pointers);

// The running executable's directory with its trailing backslash; empty when
// the path does not fit in MAX_PATH or has no backslash.
std::wstring GetExecutableDir();

// The reporter's whole command line: "/crash:" pid, tid, then the process
// handle, the event handle and the exception pointers' address, each as 16
// upper-case hex digits. Writes at most size units, NUL included.
void FormatCrashCommandLine(DWORD process_id, DWORD thread_id, HANDLE process,
                            HANDLE event, const void* pointers, wchar_t* out,
                            size_t size);

// 0xE0000008 for the allocator's out-of-memory exception, 0x7A71 for the rest.
DWORD CrashExitCodeFor(DWORD exception_code);

}  // namespace crash_handler

#endif  // CRASH_HANDLER_CRASH_HANDLER_H_
