// Built as the programs are, with the delay-load hooks, and delay-loading
// version.dll, shell32.dll and user32.dll, for the tests of where its DLLs
// come from (dll_search_test.cc). What it does is its argument:
//   call_unloaded    calls into version.dll without loading it first
//   call_loaded      the same after base::win::LoadSystemLibrary
//   call_imported    calls into user32.dll after base::win::LoadSystemLibrary
//                    of shell32.dll only, which imports user32.dll
//   search           base::win::RestrictDllSearchToSystemFolder, then the
//                    loads below
//   search_fallback  the same on a system without SetDefaultDllDirectories
//                    and the LOAD_LIBRARY_SEARCH_* flags, which its
//                    LoadLibraryExW refuses there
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

using LoadLibraryExWFunction = HMODULE(WINAPI*)(const wchar_t*, HANDLE, DWORD);
LoadLibraryExWFunction g_load_library_ex = nullptr;

// LoadLibraryExW as a system without the search flags answers them: the
// flags are unknown there, and the call fails with ERROR_INVALID_PARAMETER.
HMODULE WINAPI LoadLibraryExWithoutSearchFlags(const wchar_t* name, HANDLE file,
                                               DWORD flags) {
  constexpr DWORD kSearchFlags =
      LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_APPLICATION_DIR |
      LOAD_LIBRARY_SEARCH_USER_DIRS | LOAD_LIBRARY_SEARCH_SYSTEM32 |
      LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
  if (flags & kSearchFlags) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return g_load_library_ex(name, file, flags);
}

// Points this program's import of kernel32's LoadLibraryExW, which every
// load of the product code goes through, at
// LoadLibraryExWithoutSearchFlags. False when the import is not found.
bool RefuseSearchFlags() {
  auto* const image = reinterpret_cast<BYTE*>(::GetModuleHandleW(nullptr));
  const auto* const dos = reinterpret_cast<IMAGE_DOS_HEADER*>(image);
  const auto* const nt =
      reinterpret_cast<IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* dll = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(
           image + directory.VirtualAddress);
       dll->Name != 0; ++dll) {
    if (_stricmp(reinterpret_cast<char*>(image + dll->Name), "kernel32.dll"))
      continue;
    auto* name_entry =
        reinterpret_cast<IMAGE_THUNK_DATA*>(image + dll->OriginalFirstThunk);
    auto* address =
        reinterpret_cast<IMAGE_THUNK_DATA*>(image + dll->FirstThunk);
    for (; name_entry->u1.AddressOfData != 0; ++name_entry, ++address) {
      if (IMAGE_SNAP_BY_ORDINAL(name_entry->u1.Ordinal)) continue;
      const auto* by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(
          image + name_entry->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(by_name->Name),
                      "LoadLibraryExW") != 0) {
        continue;
      }
      DWORD protection = 0;
      if (!::VirtualProtect(&address->u1.Function, sizeof(address->u1.Function),
                            PAGE_READWRITE, &protection)) {
        return false;
      }
      g_load_library_ex =
          reinterpret_cast<LoadLibraryExWFunction>(address->u1.Function);
      address->u1.Function =
          reinterpret_cast<ULONG_PTR>(&LoadLibraryExWithoutSearchFlags);
      ::VirtualProtect(&address->u1.Function, sizeof(address->u1.Function),
                       protection, &protection);
      return true;
    }
  }
  return false;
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
  if (mode == "call_imported") {
    if (!base::win::LoadSystemLibrary(L"shell32.dll")) return 3;
    // Loaded with shell32, and still not by the program itself.
    if (!::GetModuleHandleW(L"user32.dll")) return 4;
    ::GetSystemMetrics(SM_CXSCREEN);
    return 0;
  }
  if (mode == "search_fallback") {
    if (!RefuseSearchFlags()) return 3;
    base::win::DisableDllSearchFlagsForTesting();
  }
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
