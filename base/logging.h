#ifndef BASE_LOGGING_H_
#define BASE_LOGGING_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {
class FilePath;
}

namespace logging {

using LogSeverity = int;
constexpr LogSeverity LOGGING_INFO = 0;
constexpr LogSeverity LOGGING_WARNING = 1;
constexpr LogSeverity LOGGING_ERROR = 2;

enum LoggingDestination : uint32_t {
  LOG_NONE = 0,
  LOG_TO_FILE = 1 << 0,
  LOG_TO_SYSTEM_DEBUG_LOG = 1 << 1,
  LOG_TO_STDERR = 1 << 2,
  LOG_TO_ALL = LOG_TO_FILE | LOG_TO_SYSTEM_DEBUG_LOG | LOG_TO_STDERR,
};

// Kept for the settings' shape; the Windows build does not lock the file.
enum LogLockingState { LOCK_LOG_FILE, DONT_LOCK_LOG_FILE };
enum OldFileDeletionState { DELETE_OLD_LOG_FILE, APPEND_TO_OLD_LOG_FILE };

struct LoggingSettings {
  uint32_t logging_dest = LOG_NONE;
  const wchar_t* log_file_path = nullptr;
  LogLockingState lock_log = LOCK_LOG_FILE;
  OldFileDeletionState delete_old = APPEND_TO_OLD_LOG_FILE;
};

// With LOG_TO_FILE the file is created when missing and opened for appending,
// shared for reading and writing; when it cannot be opened, "debug.log" in the
// current directory is tried, and then file output is dropped (false).
// Without any destination INFO lines are dropped and ERROR lines still go to
// standard error.
bool InitLogging(const LoggingSettings& settings);

// Sees every line first (the whole formatted line in str, message from
// message_start); returning true consumes it. For tests.
using LogMessageHandlerFunction = bool (*)(LogSeverity severity,
                                           const char* file, int line,
                                           size_t message_start,
                                           const std::string& str);
void SetLogMessageHandler(LogMessageHandlerFunction handler);

// A small text builder for LOG(); numbers in decimal, bools as 1 or 0, wide
// text as UTF-8.
class LogStream {
 public:
  LogStream& operator<<(const char* text);
  LogStream& operator<<(std::string_view text);
  LogStream& operator<<(const std::string& text) {
    return *this << std::string_view(text);
  }
  LogStream& operator<<(const wchar_t* text);
  LogStream& operator<<(std::wstring_view text);
  LogStream& operator<<(const std::wstring& text) {
    return *this << std::wstring_view(text);
  }
  LogStream& operator<<(const base::FilePath& path);
  LogStream& operator<<(char c);
  LogStream& operator<<(bool value);
  LogStream& operator<<(int value) {
    return *this << static_cast<long long>(value);
  }
  LogStream& operator<<(long value) {
    return *this << static_cast<long long>(value);
  }
  LogStream& operator<<(long long value);
  LogStream& operator<<(unsigned value) {
    return *this << static_cast<unsigned long long>(value);
  }
  LogStream& operator<<(unsigned long value) {
    return *this << static_cast<unsigned long long>(value);
  }
  LogStream& operator<<(unsigned long long value);
  LogStream& operator<<(double value);
  LogStream& operator<<(const void* pointer);

  std::string& str() { return text_; }

 private:
  std::string text_;
};

// One line, written when the object goes. A message never changes the
// thread's last Windows error.
class LogMessage {
 public:
  LogMessage(const char* file, int line, LogSeverity severity);
  // The line ends with ": " and the text of this Windows error code (PLOG).
  LogMessage(const char* file, int line, LogSeverity severity,
             unsigned long error_code);
  ~LogMessage();
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;

  LogStream& stream() { return stream_; }

 private:
  void Emit(const std::string& line);

  LogSeverity severity_;
  const char* file_;
  int line_;
  size_t message_start_;
  LogStream stream_;
  bool has_error_code_ = false;
  unsigned long error_code_ = 0;
  unsigned long last_error_;
};

// The system's text for a Windows error code, followed by the code in
// hexadecimal: "Access is denied. (0x5)".
std::string SystemErrorCodeToString(unsigned long error_code);

// GetLastError() without including windows.h here.
unsigned long GetLastSystemErrorCode();

}  // namespace logging

#define LOG(severity)                                                      \
  ::logging::LogMessage(__FILE__, __LINE__, ::logging::LOGGING_##severity) \
      .stream()

// LOG plus the calling thread's last Windows error, for a Windows call that
// failed: PLOG(ERROR) << "CreateFileW " << path;
#define PLOG(severity)                                                     \
  ::logging::LogMessage(__FILE__, __LINE__, ::logging::LOGGING_##severity, \
                        ::logging::GetLastSystemErrorCode())               \
      .stream()

// The same with an error code the caller already holds (one a call returned,
// such as a registry or WinHTTP result).
#define ELOG(severity, error_code)                                         \
  ::logging::LogMessage(__FILE__, __LINE__, ::logging::LOGGING_##severity, \
                        (error_code))                                      \
      .stream()

#endif  // BASE_LOGGING_H_
