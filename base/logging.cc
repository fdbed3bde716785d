#include "base/logging.h"

#include <windows.h>

#include <cstdio>
#include <utility>

#include "base/files/file_path.h"
#include "base/strings/utf_string_conversions.h"
#include "base/synchronization/lock.h"
#include "base/win/scoped_handle.h"

namespace logging {
namespace {

uint32_t g_destinations = LOG_NONE;
LogMessageHandlerFunction g_handler = nullptr;

base::Lock& LogLock() {
  static base::Lock lock;
  return lock;
}

// Never destroyed: lines logged while the process exits still find it.
base::win::ScopedHandle& LogFile() {
  static base::win::ScopedHandle* file = new base::win::ScopedHandle();
  return *file;
}

base::win::ScopedHandle OpenForAppend(const std::wstring& path) {
  return base::win::ScopedHandle(::CreateFileW(
      path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::wstring DebugLogInCurrentDirectory() {
  wchar_t dir[MAX_PATH];
  const DWORD len = ::GetCurrentDirectoryW(MAX_PATH, dir);
  if (len == 0 || len >= MAX_PATH) return L"debug.log";
  return base::FilePath(std::wstring_view(dir, len))
      .Append(L"debug.log")
      .value();
}

const char* SeverityName(LogSeverity severity) {
  switch (severity) {
    case LOGGING_INFO:
      return "INFO";
    case LOGGING_WARNING:
      return "WARNING";
    default:
      return "ERROR";
  }
}

const char* BaseName(const char* file) {
  const char* base = file;
  for (const char* p = file; *p; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  return base;
}

}  // namespace

bool InitLogging(const LoggingSettings& settings) {
  // A file of an earlier set-up is closed once the lock is released.
  base::win::ScopedHandle old_file;
  base::AutoLock lock(LogLock());
  old_file = std::move(LogFile());
  g_destinations = settings.logging_dest;
  if (!(g_destinations & LOG_TO_FILE)) return true;

  std::wstring path = settings.log_file_path ? settings.log_file_path : L"";
  if (settings.delete_old == DELETE_OLD_LOG_FILE && !path.empty())
    ::DeleteFileW(path.c_str());
  base::win::ScopedHandle file;
  if (!path.empty()) file = OpenForAppend(path);
  if (!file.is_valid()) file = OpenForAppend(DebugLogInCurrentDirectory());
  if (!file.is_valid()) {
    g_destinations &= ~LOG_TO_FILE;
    return false;
  }
  LogFile() = std::move(file);
  return true;
}

void SetLogMessageHandler(LogMessageHandlerFunction handler) {
  g_handler = handler;
}

LogStream& LogStream::operator<<(const char* text) {
  text_ += text ? text : "(null)";
  return *this;
}

LogStream& LogStream::operator<<(std::string_view text) {
  text_.append(text);
  return *this;
}

LogStream& LogStream::operator<<(const wchar_t* text) {
  return *this << std::wstring_view(text ? text : L"(null)");
}

LogStream& LogStream::operator<<(std::wstring_view text) {
  text_ += base::WideToUTF8(text);
  return *this;
}

LogStream& LogStream::operator<<(const base::FilePath& path) {
  return *this << path.value();
}

LogStream& LogStream::operator<<(char c) {
  text_.push_back(c);
  return *this;
}

LogStream& LogStream::operator<<(bool value) {
  text_.push_back(value ? '1' : '0');
  return *this;
}

LogStream& LogStream::operator<<(long long value) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%lld", value);
  text_ += buffer;
  return *this;
}

LogStream& LogStream::operator<<(unsigned long long value) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%llu", value);
  text_ += buffer;
  return *this;
}

LogStream& LogStream::operator<<(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof(buffer), "%g", value);
  text_ += buffer;
  return *this;
}

LogStream& LogStream::operator<<(const void* pointer) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%p", pointer);
  text_ += buffer;
  return *this;
}

LogMessage::LogMessage(const char* file, int line, LogSeverity severity,
                       unsigned long error_code)
    : LogMessage(file, line, severity) {
  has_error_code_ = true;
  error_code_ = error_code;
}

LogMessage::LogMessage(const char* file, int line, LogSeverity severity)
    : severity_(severity),
      file_(file),
      line_(line),
      last_error_(::GetLastError()) {
  // "[MMDD/hhmmss.mmm:SEVERITY:file.cc(line)] "
  SYSTEMTIME t;
  ::GetLocalTime(&t);
  char prefix[160];
  std::snprintf(prefix, sizeof(prefix),
                "[%02u%02u/%02u%02u%02u.%03u:%s:%s(%d)] ", t.wMonth, t.wDay,
                t.wHour, t.wMinute, t.wSecond, t.wMilliseconds,
                SeverityName(severity), BaseName(file), line);
  stream_ << prefix;
  message_start_ = stream_.str().size();
}

LogMessage::~LogMessage() {
  if (has_error_code_) stream_ << ": " << SystemErrorCodeToString(error_code_);
  std::string& line = stream_.str();
  line.push_back('\n');
  Emit(line);
  ::SetLastError(last_error_);
}

void LogMessage::Emit(const std::string& line) {
  if (g_handler && g_handler(severity_, file_, line_, message_start_, line))
    return;

  base::AutoLock lock(LogLock());
  if (g_destinations == LOG_NONE) {
    if (severity_ >= LOGGING_ERROR) {
      std::fwrite(line.data(), 1, line.size(), stderr);
      std::fflush(stderr);
    }
    return;
  }
  if (g_destinations & LOG_TO_SYSTEM_DEBUG_LOG)
    ::OutputDebugStringA(line.c_str());
  if (g_destinations & LOG_TO_STDERR) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
  if ((g_destinations & LOG_TO_FILE) && LogFile().is_valid()) {
    DWORD written = 0;
    ::WriteFile(LogFile().get(), line.data(), static_cast<DWORD>(line.size()),
                &written, nullptr);
  }
}

unsigned long GetLastSystemErrorCode() { return ::GetLastError(); }

std::string SystemErrorCodeToString(unsigned long error_code) {
  char text[256];
  DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error_code, 0, text, sizeof(text), nullptr);
  // The system's texts end with a line break.
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                        text[length - 1] == ' ')) {
    --length;
  }
  char code[32];
  std::snprintf(code, sizeof(code), "(0x%lX)", error_code);
  return length ? std::string(text, length) + " " + code : code;
}

}  // namespace logging
