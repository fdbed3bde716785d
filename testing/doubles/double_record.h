#ifndef TESTING_DOUBLES_DOUBLE_RECORD_H_
#define TESTING_DOUBLES_DOUBLE_RECORD_H_

// What the doubles of outside programs share: each appends what it was given
// to "<own path>.record" as key=value lines ("cmd=", "cwd=", ...), and reads
// what it should do from "<own path>.behaviour", key=value lines as well.
// Header-only and on the Windows API, so a double needs little of base.
#include <windows.h>

#include <string>

#include "base/win/scoped_handle.h"

namespace double_record {

inline std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(),
                                         static_cast<int>(text.size()), nullptr,
                                         0, nullptr, nullptr);
  std::string out(size, '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                        out.data(), size, nullptr, nullptr);
  return out;
}

// Appends text to the file at path, creating it; shared so that concurrent
// runs and a reading test do not lock each other out. False when not all of
// it was written.
inline bool AppendToFile(const std::wstring& path, const std::string& text) {
  const base::win::ScopedHandle file(::CreateFileW(
      path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
      nullptr, OPEN_ALWAYS, 0, nullptr));
  if (!file.is_valid()) return false;
  DWORD written = 0;
  return ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()),
                     &written, nullptr) &&
         written == text.size();
}

inline std::wstring FromUtf8(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = ::MultiByteToWideChar(
      CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(size, L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                        out.data(), size);
  return out;
}

// The whole file at path, empty when it cannot be read (a double's
// behaviour file is optional).
inline std::string ReadWholeFile(const std::wstring& path) {
  const base::win::ScopedHandle file(::CreateFileW(
      path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
      OPEN_EXISTING, 0, nullptr));
  if (!file.is_valid()) return std::string();
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  while (::ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr) &&
         read > 0)
    text.append(buffer, read);
  return text;
}

// The value of key in "key=value" lines, or empty.
inline std::string ValueOf(const std::string& text, const std::string& key) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, key.size() + 1, key + "=") == 0)
      return line.substr(key.size() + 1);
    start = end + 1;
  }
  return std::string();
}

// The program's own path, empty when it cannot be read.
inline std::wstring OwnPath() {
  wchar_t exe[MAX_PATH * 4];
  const DWORD len = ::GetModuleFileNameW(nullptr, exe, MAX_PATH * 4);
  if (len == 0 || len >= MAX_PATH * 4) return std::wstring();
  return std::wstring(exe, len);
}

// The working folder, empty when it cannot be read.
inline std::wstring CurrentDirectory() {
  wchar_t cwd[MAX_PATH * 4] = {};
  ::GetCurrentDirectoryW(MAX_PATH * 4, cwd);
  return cwd;
}

}  // namespace double_record

#endif  // TESTING_DOUBLES_DOUBLE_RECORD_H_
