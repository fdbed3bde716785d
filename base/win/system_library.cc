#include "base/win/system_library.h"

#include <atomic>
#include <string>
#include <vector>

#include "base/check.h"
#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"
#include "base/synchronization/lock.h"

namespace base {
namespace win {

namespace {

// True the first time it is asked about a DLL's name (in any case), false
// after: a DLL that cannot be loaded is logged once however many operations
// ask for it.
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

// The modules LoadSystemLibrary handed out, each once, filled from the
// front. A fixed table without a lock or an allocation, set up before the
// program runs: the launcher's one load before its start stays a
// compare-exchange or two. More than the programs' DLLs and those the
// system DLLs need by name, with room to spare.
constexpr size_t kMaxSystemLibraries = 32;
std::atomic<HMODULE> g_system_libraries[kMaxSystemLibraries];

void RecordSystemLibrary(HMODULE module) {
  bool recorded = false;
  for (std::atomic<HMODULE>& slot : g_system_libraries) {
    HMODULE seen = nullptr;
    recorded = slot.compare_exchange_strong(seen, module) || seen == module;
    if (recorded) break;
  }
  // A new system DLL needs a larger table.
  CHECK(recorded);
}

using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);

// Set by DisableDllSearchFlagsForTesting before any other thread runs.
bool g_search_flags_disabled = false;

// SetDefaultDllDirectories, which came with the LOAD_LIBRARY_SEARCH_* flags
// (Windows 8, and an update for Windows 7): null on a system without them.
// Looked up rather than imported, so that a program still starts there.
SetDefaultDllDirectoriesFunction GetSetDefaultDllDirectories() {
  if (g_search_flags_disabled) return nullptr;
  static const SetDefaultDllDirectoriesFunction function =
      reinterpret_cast<SetDefaultDllDirectoriesFunction>(
          reinterpret_cast<void*>(
              ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"),
                               "SetDefaultDllDirectories")));
  return function;
}

// The system folder ("C:\Windows\system32"); false, with the last error
// set, when it cannot be had.
bool GetSystemFolder(std::wstring* folder) {
  wchar_t buffer[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH);
  if (length == 0) return false;
  if (length >= MAX_PATH) {
    ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  folder->assign(buffer, length);
  return true;
}

// By the system folder's full path, for a system without the search flags.
// The DLL's own imports then come from its folder first.
HMODULE LoadFromSystemFolderPath(const wchar_t* name) {
  std::wstring path;
  if (!GetSystemFolder(&path)) return nullptr;
  path += L"\\";
  path += name;
  return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

void RestrictDllSearchToSystemFolder() {
  const SetDefaultDllDirectoriesFunction set_default_dll_directories =
      GetSetDefaultDllDirectories();
  if (set_default_dll_directories) {
    if (set_default_dll_directories(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
    PLOG(ERROR) << "SetDefaultDllDirectories";
  }
  // Without it the program's folder stays on the path; the current folder at
  // least can go. A DLL directory takes the current folder's place in the
  // search order: the system folder's own, since Wine ignores an empty one.
  // Our own loads name the system folder either way.
  std::wstring folder;
  if (!GetSystemFolder(&folder) || !::SetDllDirectoryW(folder.c_str()))
    PLOG(ERROR) << "SetDllDirectoryW";
}

HMODULE LoadSystemLibrary(const wchar_t* name) {
  HMODULE module =
      GetSetDefaultDllDirectories()
          ? ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)
          : LoadFromSystemFolderPath(name);
  if (module) {
    RecordSystemLibrary(module);
    return module;
  }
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

bool WasLoadedAsSystemLibrary(HMODULE module) {
  for (const std::atomic<HMODULE>& slot : g_system_libraries) {
    const HMODULE seen = slot.load();
    if (!seen) return false;
    if (seen == module) return true;
  }
  return false;
}

void DisableDllSearchFlagsForTesting() { g_search_flags_disabled = true; }

}  // namespace win
}  // namespace base
