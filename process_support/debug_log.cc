#include "process_support/debug_log.h"

#include <windows.h>

#include <cstdio>

namespace process_support {

void StringAppendFormatV(std::string* dst, const char* format, va_list args) {
  va_list measure;
  va_copy(measure, args);
  const int n = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (n <= 0) return;  // nothing to add, or a format the runtime refused

  const size_t old = dst->size();
  dst->reserve(old + n + 1);
  dst->resize(old + n);
  va_list write;
  va_copy(write, args);
  // n + 1 lets the terminating NUL land on the string's own terminator.
  std::vsnprintf(&(*dst)[old], n + 1, format, write);
  va_end(write);
}

void DebugLog(const char* format, ...) {
  std::string text;
  va_list args;
  va_start(args, format);
  StringAppendFormatV(&text, format, args);
  va_end(args);
  ::OutputDebugStringA(text.c_str());
}

}  // namespace process_support
