/*
 * Helps tests place marker DLLs where a program might load them and then find out which ones it
 * loaded. PlantMarkerDlls copies planted_dll.dll under the chosen names into the chosen folders
 * and returns native-first load orders. ScopedDllOverrides writes those orders into Wine's
 * per-program registry key and deletes that key tree when it is destroyed. RunListingDlls runs the
 * program under the debugger loop and turns each DLL load event into a path (LoadedPath) and then
 * a system DLL name (SystemDllName). LoadedMarkers checks which planted copies left a record. The
 * expected order is plant, override, run, then check.
 */
#include "testing/helpers/dll_planting.h"

#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/scoped_handle.h"
#include "testing/doubles/record_reader.h"
#include "testing/helpers/debugger.h"
#include "testing/helpers/pe_imports.h"

namespace testing_util {

namespace {

// The NUL-terminated text at address in process, at most MAX_PATH units.
template <typename Char>
std::wstring ReadText(HANDLE process, const void* address) {
  std::wstring text;
  const Char* at = static_cast<const Char*>(address);
  // Reads one Char at a time. It stops at a NUL, at a failed or short read, or after MAX_PATH
  // units, whichever comes first.
  for (Char c; text.size() < MAX_PATH; ++at) {
    SIZE_T read = 0;
    if (!::ReadProcessMemory(process, at, &c, sizeof(c), &read) ||
        read != sizeof(c) || c == 0) {
      break;
    }
    // Narrow bytes are widened one by one, not decoded, so a byte above 0x7F becomes the code
    // point of the same value.
    text += static_cast<wchar_t>(c);
  }
  return text;
}

// The loaded DLL's path: from its file, or else from the name the loader
// left in the process.
std::wstring LoadedPath(HANDLE process, const LOAD_DLL_DEBUG_INFO& info) {
  // hFile may be null, and then only the loader's name is left.
  if (info.hFile) {
    wchar_t path[MAX_PATH * 2];
    const DWORD length = ::GetFinalPathNameByHandleW(
        info.hFile, path, MAX_PATH * 2, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    // GetFinalPathNameByHandleW returns the needed size when the buffer is too small, so a length
    // of MAX_PATH * 2 or more means the path did not fit and the name fallback is used. A "\\?\"
    // prefix does not matter, because only the file name part is used later.
    if (length > 0 && length < MAX_PATH * 2) return std::wstring(path, length);
  }
  // lpImageName points to a pointer inside the debuggee, which in turn holds the name's address.
  // Two reads are needed, and a null at either step gives an empty path.
  void* name = nullptr;
  SIZE_T read = 0;
  if (!info.lpImageName ||
      !::ReadProcessMemory(process, info.lpImageName, &name, sizeof(name),
                           &read) ||
      read != sizeof(name) || !name) {
    return std::wstring();
  }
  return info.fUnicode ? ReadText<wchar_t>(process, name)
                       : ReadText<char>(process, name);
}

// The lower-case file name of the DLL at path when the system folder has a
// DLL of that name, else empty. Wine maps its own DLLs from its library
// folder, and names them after the system folder.
std::string SystemDllName(const std::wstring& path) {
  // Either slash counts as a separator, and a path without one is taken whole:
  // "C:\\Windows\\System32\\SHELL32.DLL" gives "shell32.dll".
  const size_t slash = path.find_last_of(L"\\/");
  const std::string name = base::WideToUTF8(base::ToLowerASCII(
      path.substr(slash == std::wstring::npos ? 0 : slash + 1)));
  // The name must be longer than ".dll" and end in ".dll" after lowering, so a bare ".dll" is
  // rejected.
  if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".dll") != 0 ||
      !IsSystemDll(name)) {
    return std::string();
  }
  return name;
}

}  // namespace

ScopedDllOverrides::ScopedDllOverrides(
    const std::wstring& program,
    const std::vector<std::pair<std::wstring, std::wstring>>& orders)
    : key_(L"Software\\Wine\\AppDefaults\\" + program) {
  const std::wstring overrides = key_ + L"\\DllOverrides";
  // ok_ starts true and is only ever cleared, so an empty orders list writes nothing and reports
  // success.
  ok_ = true;
  for (const auto& [dll, order] : orders) {
    // RegSetKeyValueW creates the DllOverrides subkey as needed. The size is in bytes and includes
    // the terminator, so "native,builtin" (14 characters) gives 30 bytes.
    const LONG result = ::RegSetKeyValueW(
        HKEY_CURRENT_USER, overrides.c_str(), dll.c_str(), REG_SZ,
        order.c_str(),
        static_cast<DWORD>((order.size() + 1) * sizeof(wchar_t)));
    // A failed write does not stop the later ones; ok_ only reports that at least one failed.
    ok_ = ok_ && result == ERROR_SUCCESS;
  }
}

// Deletes the whole AppDefaults\<program> tree, including any values that this object did not
// write.
ScopedDllOverrides::~ScopedDllOverrides() {
  ::RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str());
}

ProcessResult RunListingDlls(const std::wstring& command_line,
                             const base::FilePath& working_dir,
                             const std::function<void(DWORD pid)>& started,
                             std::set<std::string>* system_dlls,
                             DWORD timeout_ms) {
  DebugEvents events;
  events.dll_loaded = [system_dlls](HANDLE process,
                                    const LOAD_DLL_DEBUG_INFO& dll) {
    // Loads whose path cannot be read, or that are not system DLLs, give an empty name and are
    // skipped. The set merges repeated loads.
    const std::string name = SystemDllName(LoadedPath(process, dll));
    if (!name.empty()) system_dlls->insert(name);
  };
  // Only an access violation lets the debuggee go; every other exception keeps it under the
  // debugger.
  events.let_go_at = [](DWORD code) {
    return code == EXCEPTION_ACCESS_VIOLATION;
  };
  return RunProcess({.command_line = command_line,
                     .working_dir = working_dir,
                     .debug_events = &events,
                     .wait_for_tree = true,
                     .timeout_ms = timeout_ms,
                     .started = started});
}

const std::set<std::string>& KnownDlls() {
  // A function-local static is built once, on first use, and is shared by all callers.
  static const std::set<std::string> known = {"ntdll.dll", "kernel32.dll",
                                              "kernelbase.dll", "msvcrt.dll"};
  return known;
}

std::vector<std::pair<std::wstring, std::wstring>> PlantMarkerDlls(
    const std::set<std::string>& names,
    const std::vector<base::FilePath>& folders) {
  std::vector<std::pair<std::wstring, std::wstring>> orders;
  const base::FilePath marker = BinDir().Append(L"planted_dll.dll");
  for (const std::string& name : names) {
    const std::wstring wide = base::UTF8ToWide(name);
    for (const base::FilePath& folder : folders) {
      // Stops at the first failed copy and returns empty. Copies already made, including earlier
      // names, stay in their folders.
      if (!CopyFileTo(marker, folder.Append(wide))) return {};
    }
    // The override key is the name without its extension: "winhttp.dll" gives "winhttp". A name
    // without a dot is used whole.
    const size_t dot = wide.rfind(L'.');
    orders.emplace_back(wide.substr(0, dot), L"native,builtin");
  }
  return orders;
}

std::vector<std::string> LoadedMarkers(
    const std::set<std::string>& names,
    const std::vector<base::FilePath>& folders) {
  std::vector<std::string> loaded;
  for (const base::FilePath& folder : folders) {
    for (const std::string& name : names) {
      const base::FilePath marker = folder.Append(base::UTF8ToWide(name));
      // Each marker whose record exists is reported by the record's path, not the DLL's, in
      // folder-major order.
      if (double_record::Record::Read(marker).exists())
        loaded.push_back(double_record::RecordPathOf(marker).AsUTF8Unsafe());
    }
  }
  return loaded;
}

}  // namespace testing_util
