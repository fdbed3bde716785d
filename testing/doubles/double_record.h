#ifndef TESTING_DOUBLES_DOUBLE_RECORD_H_
#define TESTING_DOUBLES_DOUBLE_RECORD_H_

// What the doubles of outside programs share: each appends what it was given
// to "<own path>.record" as key=value lines ("cmd=", "cwd=", ...), and reads
// what it should do from "<own path>.behaviour", key=value lines as well.
// Tests read the records with testing/doubles/record_reader.h. Header-only
// on base, so a double links nothing else; text is UTF-8 through
// base::WideToUTF8 and base::UTF8ToWide.
#include <windows.h>

#include <cstdio>
#include <string>

#include "base/files/scoped_file.h"
#include "base/path_service.h"
#include "base/win/scoped_handle.h"

namespace double_record {

// Appends text to the file at path, creating it; shared so that concurrent
// runs and a reading test do not lock each other out. Through
// FILE_APPEND_DATA rather than the C runtime's append mode, which seeks to
// the end and then writes: two runs at once could then write over each
// other. False when not all of it was written.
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

// The whole file at path, empty when it cannot be read (a double's
// behaviour file is optional).
inline std::string ReadWholeFile(const std::wstring& path) {
  const base::ScopedFILE file(_wfopen(path.c_str(), L"rb"));
  if (!file.is_valid()) return std::string();
  std::string text;
  char buffer[4096];
  for (size_t read;
       (read = std::fread(buffer, 1, sizeof(buffer), file.get())) > 0;) {
    text.append(buffer, read);
  }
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
  base::FilePath exe;
  return base::PathService::Get(base::FILE_EXE, &exe) ? exe.value()
                                                      : std::wstring();
}

// The working folder, empty when it cannot be read.
inline std::wstring CurrentDirectory() {
  wchar_t cwd[MAX_PATH * 4] = {};
  ::GetCurrentDirectoryW(MAX_PATH * 4, cwd);
  return cwd;
}

}  // namespace double_record

#endif  // TESTING_DOUBLES_DOUBLE_RECORD_H_
