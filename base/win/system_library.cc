#include "base/win/system_library.h"

#include <string>
#include <vector>

#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"
#include "base/synchronization/lock.h"

namespace base {
namespace win {

namespace {

// Names of the DLLs whose failure has been logged, so that each is logged
// once however many operations ask for it.
bool FirstFailureOf(const wchar_t* name) {
  static Lock lock;
  static std::vector<std::wstring> logged;
  AutoLock hold(lock);
  for (const std::wstring& seen : logged) {
    if (_wcsicmp(seen.c_str(), name) == 0) return false;
  }
  logged.emplace_back(name);
  return true;
}

// By the system folder's full path, for a system that refuses the search
// flags (without the update that brought them: ERROR_INVALID_PARAMETER). The
// DLL's own imports then come from its folder first.
HMODULE LoadFromSystemFolderPath(const wchar_t* name) {
  wchar_t folder[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  const std::wstring path = std::wstring(folder, length) + L"\\" + name;
  return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

void RestrictDllSearchToSystemFolder() {
  if (::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
  // Without it the program's folder stays on the path; the current folder at
  // least can go. Our own loads name the system folder either way.
  PLOG(ERROR) << "SetDefaultDllDirectories";
  ::SetDllDirectoryW(L"");
}

HMODULE LoadSystemLibrary(const wchar_t* name) {
  HMODULE module =
      ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!module && ::GetLastError() == ERROR_INVALID_PARAMETER)
    module = LoadFromSystemFolderPath(name);
  if (module) return module;
  const DWORD error = ::GetLastError();
  if (FirstFailureOf(name)) {
    ELOG(ERROR, error) << "Cannot load " << WideToUTF8(name)
                       << " from the system folder";
  }
  ::SetLastError(error);
  return nullptr;
}

bool LoadSystemLibraries(std::initializer_list<const wchar_t*> names) {
  for (const wchar_t* name : names) {
    if (!LoadSystemLibrary(name)) return false;
  }
  return true;
}

}  // namespace win
}  // namespace base
