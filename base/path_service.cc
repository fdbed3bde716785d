#include "base/path_service.h"

#include <windows.h>

#include <map>

namespace base {
namespace {

std::map<int, FilePath>& Overrides() {
  static std::map<int, FilePath> overrides;
  return overrides;
}

bool ExecutablePath(FilePath* path) {
  wchar_t buffer[MAX_PATH * 4];
  const DWORD len = ::GetModuleFileNameW(nullptr, buffer, ARRAYSIZE(buffer));
  if (len == 0 || len >= ARRAYSIZE(buffer)) return false;
  *path = FilePath(std::wstring_view(buffer, len));
  return true;
}

}  // namespace

bool PathService::Get(int key, FilePath* path) {
  auto it = Overrides().find(key);
  if (it != Overrides().end()) {
    *path = it->second;
    return true;
  }
  FilePath exe;
  switch (key) {
    case FILE_EXE:
      return ExecutablePath(path);
    case DIR_EXE:
      if (!ExecutablePath(&exe)) return false;
      *path = exe.DirName();
      return true;
    default:
      return false;
  }
}

bool PathService::Override(int key, const FilePath& path) {
  Overrides()[key] = path;
  return true;
}

}  // namespace base
