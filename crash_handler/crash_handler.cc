#include "crash_handler/crash_handler.h"

#include <signal.h>
#include <stdlib.h>

#include <cstring>

#if defined(__GNUC__)
namespace {

// GCC-built code calls __cxa_pure_virtual for a pure virtual call, never the
// C runtime's _purecall, and MinGW's msvcrt only stores the handler that
// _set_purecall_handler is given. This keeps the hook reachable there.
_purecall_handler g_gnu_purecall_handler = nullptr;

}  // namespace

extern "C" [[noreturn]] void __cxa_pure_virtual() noexcept {
  if (g_gnu_purecall_handler) g_gnu_purecall_handler();
  ::abort();
}
#endif

namespace crash_handler {

namespace {

CrashHandlerConfig g_config;

constexpr DWORD kStatusInvalidParameter = 0xC000000D;
constexpr DWORD kStatusNoncontinuableException = 0xC0000025;
constexpr DWORD kStatusFatalAppExit = 0x40000015;
constexpr DWORD kStatusHeapCorruption = 0xC0000374;
// Raised, as ATL's conversion classes do, when a conversion fails.
constexpr DWORD kStatusConversionRefused = 0xC000001D;

// A null text leaves *field alone. Invalid UTF-8 becomes U+FFFD rather than
// failing: no flags are passed.
void StoreUtf8(const char* text, std::wstring* field) {
  if (!text) return;
  const int units = ::MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (units <= 0) {
    ::RaiseException(kStatusConversionRefused, EXCEPTION_NONCONTINUABLE, 0,
                     nullptr);
    return;
  }
  std::wstring converted(static_cast<size_t>(units), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text, -1, converted.data(), units);
  converted.resize(static_cast<size_t>(units) - 1);  // the NUL
  *field = converted;
}

}  // namespace

const CrashHandlerConfig& GetCrashHandlerConfig() { return g_config; }

void InstallCrashHandler(int app_id, const char* app_name) {
  g_config.app_id = app_id;
  StoreUtf8(app_name, &g_config.app_name);

  ::SetUnhandledExceptionFilter(CrashUnhandledExceptionFilter);
  // Make SetUnhandledExceptionFilter return 0 at once from now on
  // (xor eax,eax; ret), so no library and no C runtime fatal-error path can
  // take the top-level filter away from us.
  static const unsigned char kReturnZero[] = {0x33, 0xC0, 0xC3};
  SIZE_T written = 0;
  ::WriteProcessMemory(::GetCurrentProcess(),
                       reinterpret_cast<void*>(&::SetUnhandledExceptionFilter),
                       kReturnZero, sizeof(kReturnZero), &written);

  // Last in line: only heap corruption is taken here, before any frame
  // handler could swallow it.
  ::AddVectoredExceptionHandler(0, CrashVectoredExceptionHandler);

  _set_invalid_parameter_handler(CrashInvalidParameterHandler);
  _set_purecall_handler(CrashPurecallHandler);
#if defined(__GNUC__)
  g_gnu_purecall_handler = CrashPurecallHandler;
#endif
  signal(SIGABRT, CrashAbortSignalHandler);
}

void SetCrashReportInfo(const char* app_version, const char* device_id,
                        const char* user_id) {
  StoreUtf8(app_version, &g_config.app_version);
  StoreUtf8(device_id, &g_config.device_id);
  StoreUtf8(user_id, &g_config.user_id);
}

void SetCrashReporterDir(const char* dir) {
  StoreUtf8(dir, &g_config.reporter_dir);
}

LONG WINAPI CrashUnhandledExceptionFilter(EXCEPTION_POINTERS* pointers) {
  HandleCrash(pointers);
}

LONG CALLBACK CrashVectoredExceptionHandler(EXCEPTION_POINTERS* pointers) {
  if (pointers->ExceptionRecord->ExceptionCode != kStatusHeapCorruption)
    return EXCEPTION_CONTINUE_SEARCH;
  HandleCrash(pointers);
}

// The records below live on the hook's stack; HandleCrash does not return,
// so they stay valid while the reporter reads them from outside.

void __cdecl CrashInvalidParameterHandler(const wchar_t* expression,
                                          const wchar_t* function,
                                          const wchar_t* file,
                                          unsigned int line,
                                          uintptr_t /*reserved*/) {
  // The record points at these copies, so a reader of this process reaches
  // each text through two reads.
  const wchar_t* texts[3] = {expression, function, file};
  EXCEPTION_RECORD record;
  std::memset(&record, 0, sizeof(record));
  record.ExceptionCode = kStatusInvalidParameter;
  record.NumberParameters = 4;
  for (int i = 0; i < 3; ++i)
    record.ExceptionInformation[i] = reinterpret_cast<ULONG_PTR>(&texts[i]);
  record.ExceptionInformation[3] = static_cast<ULONG_PTR>(line);
  CONTEXT context;
  std::memset(&context, 0, sizeof(context));
  ::RtlCaptureContext(&context);
  EXCEPTION_POINTERS pointers = {&record, &context};
  HandleCrash(&pointers);
}

void __cdecl CrashPurecallHandler() {
  EXCEPTION_RECORD record;
  std::memset(&record, 0, sizeof(record));
  record.ExceptionCode = kStatusNoncontinuableException;
  CONTEXT context;
  std::memset(&context, 0, sizeof(context));
  ::RtlCaptureContext(&context);
  EXCEPTION_POINTERS pointers = {&record, &context};
  HandleCrash(&pointers);
}

void __cdecl CrashAbortSignalHandler(int /*signal*/) {
  CONTEXT context;
  std::memset(&context, 0, sizeof(context));
  ::RtlCaptureContext(&context);
  EXCEPTION_RECORD record;
  std::memset(&record, 0, sizeof(record));
  record.ExceptionCode = kStatusFatalAppExit;
  record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
  record.ExceptionAddress = reinterpret_cast<void*>(context.Rip);
  EXCEPTION_POINTERS pointers = {&record, &context};
  HandleCrash(&pointers);
}

}  // namespace crash_handler
