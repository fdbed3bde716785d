// Stands in for the download page: when the shell opens it, it leaves a file
// beside itself (its own name plus ".opened") holding its command line.
#include <windows.h>

#include <string>

#include "base/win/scoped_handle.h"

int wmain() {
  wchar_t path[MAX_PATH * 4];
  const DWORD len = ::GetModuleFileNameW(nullptr, path, ARRAYSIZE(path));
  const std::wstring record = std::wstring(path, len) + L".opened";
  const wchar_t* command_line = ::GetCommandLineW();
  char utf8[8192];
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, command_line, -1, utf8,
                                         sizeof(utf8), nullptr, nullptr);
  const base::win::ScopedHandle file(::CreateFileW(
      record.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!file.is_valid()) return 1;
  DWORD written = 0;
  ::WriteFile(file.get(), utf8, size > 0 ? static_cast<DWORD>(size - 1) : 0,
              &written, nullptr);
  return 0;
}
