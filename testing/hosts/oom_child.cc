// Runs out of memory in the way its argument names, so that a test can see
// how the process ends: "excessive" asks for far more than any allocation
// served, "excessive_just_past" for one byte more than the largest, "fail" asks
// for more than the system can give; "excessive_nothrow" and "fail_nothrow" ask
// the same through the nothrow form of new. When a second argument names a
// file, the crash annotations and the exception's parameter are written there
// as the exception passes, or, when a nothrow request comes back null, "null"
// and the annotations.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "base/win/scoped_handle.h"
#include "process_support/crash_annotation.h"

namespace {

const char* g_report_path = nullptr;

void WriteReport(const char* text, size_t length) {
  if (!g_report_path) return;
  const base::win::ScopedHandle file(::CreateFileA(
      g_report_path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  DWORD written = 0;
  ::WriteFile(file.get(), text, static_cast<DWORD>(length), &written, nullptr);
}

LONG CALLBACK ReportOom(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info->ExceptionRecord;
  if (record->ExceptionCode == 0xE0000008) {
    // No allocation here.
    char text[process_support::kCrashAnnotationBufferSize + 128];
    const int len = std::snprintf(
        text, sizeof(text), "%s\n%lu %llu\n",
        process_support::GetCrashAnnotationBuffer().text(),
        record->ExceptionFlags,
        static_cast<unsigned long long>(record->ExceptionInformation[0]));
    WriteReport(text, static_cast<size_t>(len));
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

// Exit codes besides the out-of-memory exception's.
constexpr int kAllocationCameBack = 3;
constexpr int kNothrowAnsweredNull = 4;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (argc > 2) g_report_path = argv[2];
  ::AddVectoredExceptionHandler(1, ReportOom);
  const std::string mode = argv[1];
  const bool nothrow = mode == "excessive_nothrow" || mode == "fail_nothrow";
  volatile size_t size = 0;
  int requests = 1;
  if (mode == "excessive") {
    size = ~size_t{0} / 2;
  } else if (mode == "excessive_just_past" || mode == "excessive_nothrow") {
    size = (size_t{1} << 31) + 1;
  } else if (mode == "fail" || mode == "fail_nothrow") {
    // Run under an address-space limit of a few GiB: one of these gigabyte
    // requests cannot be had.
    size = size_t{1} << 30;
    requests = 4;
  } else {
    return 2;
  }
  for (int i = 0; i < requests; ++i) {
    char* p = nothrow ? new (std::nothrow) char[size] : new char[size];
    if (!p) {
      const std::string text =
          std::string("null\n") +
          process_support::GetCrashAnnotationBuffer().text() + "\n";
      WriteReport(text.data(), text.size());
      return kNothrowAnsweredNull;
    }
    std::printf("%p\n", static_cast<void*>(p));
  }
  return kAllocationCameBack;
}
