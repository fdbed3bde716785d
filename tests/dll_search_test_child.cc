// Built as the programs are, with the delay-load hooks, and delay-loading
// version.dll, for the tests of where its DLLs come from
// (dll_search_test.cc). What it does is its argument:
//   call_unloaded    calls into version.dll without loading it first
//   call_loaded      the same after base::win::LoadSystemLibrary
//   search           base::win::RestrictDllSearchToSystemFolder, then the
//                    loads below
//   search_fallback  the same as on a system without
//                    SetDefaultDllDirectories
//   unrestricted     the loads below only
// The loads write to standard error where they found their DLL, or "none":
//   "by name: <path>"  LoadLibraryW of "dll_search_probe.dll"
//   "system: <path>"   base::win::LoadSystemLibrary of "version.dll"
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/strings/utf_string_conversions.h"
#include "base/win/system_library.h"

namespace {

std::string PathOf(HMODULE module) {
  if (!module) return "none";
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return "unknown";
  return base::WideToUTF8(std::wstring(path, length));
}

int CallVersionDll() {
  DWORD unused = 0;
  ::GetFileVersionInfoSizeW(L"kernel32.dll", &unused);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string mode = argv[1];
  if (mode == "call_unloaded") return CallVersionDll();
  if (mode == "call_loaded") {
    if (!base::win::LoadSystemLibrary(L"version.dll")) return 3;
    return CallVersionDll();
  }
  if (mode == "search_fallback") base::win::DisableDllSearchFlagsForTesting();
  if (mode == "search" || mode == "search_fallback") {
    base::win::RestrictDllSearchToSystemFolder();
  } else if (mode != "unrestricted") {
    return 2;
  }
  std::fprintf(stderr, "by name: %s\n",
               PathOf(::LoadLibraryW(L"dll_search_probe.dll")).c_str());
  std::fprintf(stderr, "system: %s\n",
               PathOf(base::win::LoadSystemLibrary(L"version.dll")).c_str());
  return 0;
}
