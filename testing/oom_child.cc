// Runs out of memory in the way its argument names, so that a test can see
// how the process ends: "excessive" asks for more than any allocation served,
// "fail" asks for more than the system can give. When a second argument names a file, the crash annotations and the
// exception's parameter are written there as the exception passes.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "process_support/crash_annotation.h"

namespace {

const char* g_report_path = nullptr;

LONG CALLBACK ReportOom(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info->ExceptionRecord;
  if (g_report_path && record->ExceptionCode == 0xE0000008) {
    char text[kCrashAnnotationBufferSize + 128];
    const int len = std::snprintf(
        text, sizeof(text), "%s\n%lu %llu\n", GetCrashAnnotationBuffer().text(),
        record->ExceptionFlags,
        static_cast<unsigned long long>(record->ExceptionInformation[0]));
    HANDLE file = ::CreateFileA(g_report_path, GENERIC_WRITE, 0, nullptr,
                                CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    ::WriteFile(file, text, static_cast<DWORD>(len), &written, nullptr);
    ::CloseHandle(file);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (argc > 2) g_report_path = argv[2];
  ::AddVectoredExceptionHandler(1, ReportOom);
  volatile size_t size = 0;
  if (std::strcmp(argv[1], "excessive") == 0) {
    size = ~size_t{0} / 2;
    char* p = new char[size];
    std::printf("%p\n", static_cast<void*>(p));
  } else if (std::strcmp(argv[1], "excessive_nothrow") == 0) {
    size = (size_t{1} << 31) + 1;
    char* p = new (std::nothrow) char[size];
    std::printf("%p\n", static_cast<void*>(p));
  } else if (std::strcmp(argv[1], "fail") == 0) {
    // This program is not large-address-aware, so it has 2 GiB of address
    // space: the second gigabyte cannot be had.
    size = size_t{1} << 30;
    for (int i = 0; i < 4; ++i) {
      char* p = new char[size];
      std::printf("%p\n", static_cast<void*>(p));
    }
  }
  return 3;  // the allocation came back
}
