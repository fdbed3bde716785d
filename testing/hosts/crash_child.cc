// A program that sets up the crash handler as its arguments say and then
// dies in the way its first argument names, so tests can watch the real
// hand-off to the reporter double.
//
//   crash_child.exe <mode> [step]...
//
// Steps, run in order before the mode:
//   out|<file>            notes and every debug-output line go to <file>
//   install|<id>|<name>   InstallCrashHandler
//   info|<ver>|<dev>|<user>  SetCrashReportInfo
//   dir|<dir>             SetCrashReporterDir
// A value "~" passes a null pointer; "%XX" in a value stands for the byte XX.
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/check.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/scoped_handle.h"
#include "crash_handler/crash_handler.h"

namespace {

std::wstring g_out_path;

void Note(const std::string& line) {
  if (g_out_path.empty()) return;
  const base::win::ScopedHandle file(::CreateFileW(
      g_out_path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
      nullptr, OPEN_ALWAYS, 0, nullptr));
  if (!file.is_valid()) return;
  const std::string text = line + "\n";
  DWORD written = 0;
  ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

// OutputDebugStringA raises this exception with the text before any debugger
// sees it, so the process can keep its own copy of each line.
constexpr DWORD kDebugPrintException = 0x40010006;

LONG CALLBACK CaptureDebugOutput(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
  if (record->ExceptionCode == kDebugPrintException &&
      record->NumberParameters >= 2) {
    const char* text =
        reinterpret_cast<const char*>(record->ExceptionInformation[1]);
    Note("debug=" + std::string(text ? text : ""));
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

constexpr DWORD kHeapCorruption = 0xC0000374;
constexpr DWORD kSomeOtherException = 0xE0001234;

// Stands for a handler further down that would take the exception and go on.
LONG CALLBACK ContinueRaised(EXCEPTION_POINTERS* pointers) {
  const DWORD code = pointers->ExceptionRecord->ExceptionCode;
  if (code != kHeapCorruption && code != kSomeOtherException)
    return EXCEPTION_CONTINUE_SEARCH;
  Note("continued_by_later_handler");
  return EXCEPTION_CONTINUE_EXECUTION;
}

LONG WINAPI OtherFilter(EXCEPTION_POINTERS*) {
  Note("other_filter_called");
  ::TerminateProcess(::GetCurrentProcess(), 0x5555);
  return EXCEPTION_EXECUTE_HANDLER;
}

// "~" is null; "%XX" is the byte XX.
struct Arg {
  bool null = false;
  std::string text;
  const char* get() const { return null ? nullptr : text.c_str(); }
};

Arg Decode(const std::wstring& value) {
  Arg arg;
  if (value == L"~") {
    arg.null = true;
    return arg;
  }
  const std::string utf8 = base::WideToUTF8(value);
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '%' && i + 2 < utf8.size()) {
      arg.text.push_back(static_cast<char>(
          std::strtoul(utf8.substr(i + 1, 2).c_str(), nullptr, 16)));
      i += 2;
    } else {
      arg.text.push_back(utf8[i]);
    }
  }
  return arg;
}

std::vector<std::wstring> Split(const std::wstring& step) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  for (;;) {
    const size_t bar = step.find(L'|', start);
    parts.push_back(step.substr(start, bar - start));
    if (bar == std::wstring::npos) return parts;
    start = bar + 1;
  }
}

struct Base {
  Base();
  virtual ~Base() = default;
  virtual void Pure() = 0;
};
struct Derived : Base {
  void Pure() override {}
};
void CallPure(Base* base) { base->Pure(); }
// Through a volatile pointer, so the compiler cannot see which object it is.
void (*volatile g_call_pure)(Base*) = CallPure;
Base::Base() { g_call_pure(this); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  for (int i = 2; i < argc; ++i) {
    const std::vector<std::wstring> parts = Split(argv[i]);
    const std::wstring& verb = parts[0];
    if (verb == L"out" && parts.size() == 2) {
      g_out_path = parts[1];
      ::AddVectoredExceptionHandler(1, CaptureDebugOutput);
    } else if (verb == L"install" && parts.size() == 3) {
      crash_handler::InstallCrashHandler(_wtoi(parts[1].c_str()),
                                         Decode(parts[2]).get());
    } else if (verb == L"info" && parts.size() == 4) {
      const Arg version = Decode(parts[1]);
      const Arg device = Decode(parts[2]);
      const Arg user = Decode(parts[3]);
      crash_handler::SetCrashReportInfo(version.get(), device.get(),
                                        user.get());
    } else if (verb == L"dir" && parts.size() == 2) {
      crash_handler::SetCrashReporterDir(Decode(parts[1]).get());
    } else {
      return 2;
    }
  }

  Note("thread=" + std::to_string(::GetCurrentThreadId()));
  const std::wstring mode = argv[1];
  if (mode == L"access_violation") {
    int* volatile nowhere = nullptr;
    *nowhere = 1;
  } else if (mode == L"caught_access_violation") {
    // The system's own frame handler takes this fault.
    Note(std::string("bad_read=") +
         (::IsBadReadPtr(reinterpret_cast<void*>(0x10), 4) ? "1" : "0"));
  } else if (mode == L"zero_code") {
    ::RaiseException(0, 0, 0, nullptr);
  } else if (mode == L"out_of_memory") {
    volatile size_t size = SIZE_MAX / 2;
    char* p = new char[size];
    Note("allocated " + std::to_string(reinterpret_cast<uintptr_t>(p)));
  } else if (mode == L"check") {
    const int answer = argc * 21;
    CHECK(answer == 41);
  } else if (mode == L"abort") {
    ::abort();
  } else if (mode == L"pure_call") {
    Derived derived;
  } else if (mode == L"invalid_parameter_hook") {
    // The hook called as a C runtime that reports invalid parameters calls
    // it. msvcrt.dll, this program's runtime, never does: see
    // "strcpy_s_null".
    _get_invalid_parameter_handler()(L"buffer != nullptr", L"strcpy_s",
                                     L"string.c", 42, 0);
  } else if (mode == L"invalid_parameter_hook_null") {
    _get_invalid_parameter_handler()(nullptr, nullptr, nullptr, 7, 0);
  } else if (mode == L"strcpy_s_null") {
    // A real invalid argument to the runtime.
    char* volatile nowhere = nullptr;
    Note("strcpy_s=" + std::to_string(strcpy_s(nowhere, 0, "x")));
  } else if (mode == L"heap_corruption" || mode == L"other_exception") {
    ::AddVectoredExceptionHandler(0, ContinueRaised);
    ::RaiseException(
        mode == L"heap_corruption" ? kHeapCorruption : kSomeOtherException, 0,
        0, nullptr);
  } else if (mode == L"set_filter") {
    const void* previous = reinterpret_cast<const void*>(
        ::SetUnhandledExceptionFilter(OtherFilter));
    Note(std::string("set_filter_returned=") +
         (previous ? "non-null" : "null"));
    int* volatile nowhere = nullptr;
    *nowhere = 1;
  } else {
    return 2;
  }
  Note("returned");
  return 0;
}
