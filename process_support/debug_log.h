#ifndef PROCESS_SUPPORT_DEBUG_LOG_H_
#define PROCESS_SUPPORT_DEBUG_LOG_H_

#include <cstdarg>
#include <string>

namespace process_support {

// Appends the printf-formatted text to *dst; the string grows at most once.
void StringAppendFormatV(std::string* dst, const char* format, va_list args);

// Formats one line and hands it whole to OutputDebugStringA; no prefix, no
// line end, no other sink.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void DebugLog(const char* format, ...);

}  // namespace process_support

#endif  // PROCESS_SUPPORT_DEBUG_LOG_H_
