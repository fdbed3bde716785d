#include "launcher/app_running_probe.h"

#include <windows.h>

#include <shlobj.h>
#include <tlhelp32.h>

#include <string>

#include "base/logging.h"
#include "base/win/scoped_handle.h"
#include "base/win/system_library.h"

namespace launcher {
namespace {

// The application keeps this window while it runs, titled with the roaming
// application-data folder and its name.
constexpr wchar_t kLockWindowClass[] = L"Chrome_MessageWindow";

}  // namespace

bool FindAppLockWindow(const std::wstring& app_name) {
  // Without them no window can be looked for (logged there).
  if (!base::win::LoadSystemLibrary(L"shell32.dll") ||
      !base::win::LoadSystemLibrary(L"user32.dll")) {
    return false;
  }
  wchar_t folder[MAX_PATH] = {};
  const HRESULT hr =
      ::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, folder);
  if (FAILED(hr)) {
    ELOG(ERROR, static_cast<unsigned long>(hr)) << "SHGetFolderPathW";
    return false;
  }
  const std::wstring title = std::wstring(folder) + L"\\" + app_name;
  // The runtime usually makes its lock window message-only, and FindWindowW
  // sees top-level windows only.
  return ::FindWindowExW(HWND_MESSAGE, nullptr, kLockWindowClass,
                         title.c_str()) != nullptr ||
         ::FindWindowW(kLockWindowClass, title.c_str()) != nullptr;
}

// Exact, case-sensitive comparison: the executables are named by us, and a
// differently cased name belongs to some other program.
bool FindAppProcess(const std::wstring& main_name,
                    const std::wstring& tray_name) {
  const base::win::ScopedHandle snapshot(
      ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.is_valid()) {
    PLOG(ERROR) << "CreateToolhelp32Snapshot";
    return false;
  }
  bool found = false;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more && !found;
       more = ::Process32NextW(snapshot.get(), &entry)) {
    const std::wstring exe_file = entry.szExeFile;
    found = exe_file == main_name || exe_file == tray_name;
  }
  return found;
}

}  // namespace launcher
