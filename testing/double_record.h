#ifndef TESTING_DOUBLE_RECORD_H_
#define TESTING_DOUBLE_RECORD_H_

// What the test doubles share for writing their records: they link nothing
// of base, so each stays a single small program.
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
// runs and a reading test do not lock each other out.
inline void AppendToFile(const std::wstring& path, const std::string& text) {
  const base::win::ScopedHandle file(::CreateFileW(
      path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
      nullptr, OPEN_ALWAYS, 0, nullptr));
  if (!file.is_valid()) return;
  DWORD written = 0;
  ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

// The working folder, empty when it cannot be read.
inline std::wstring CurrentDirectory() {
  wchar_t cwd[MAX_PATH * 4] = {};
  ::GetCurrentDirectoryW(MAX_PATH * 4, cwd);
  return cwd;
}

}  // namespace double_record

#endif  // TESTING_DOUBLE_RECORD_H_
