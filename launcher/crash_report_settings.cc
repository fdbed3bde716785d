#include "launcher/crash_report_settings.h"

#include "base/win/registry.h"

std::wstring ReadDisplayVersion(int32_t rootkey, const std::wstring& subkey) {
  std::wstring version;
  base::win::RegKey key;
  if (key.Open(rootkey == 0 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE,
               subkey.c_str(), KEY_READ) == ERROR_SUCCESS) {
    key.ReadValue(L"DisplayVersion", &version);  // leaves it empty on failure
  }
  return version;
}

base::FilePath CrashReporterDirFor(const base::FilePath& exe_dir,
                                   const std::wstring& version) {
  const bool plain_name = version != L"." && version != L".." &&
                          version.find_first_of(L"\\/:") == std::wstring::npos;
  return exe_dir.Append(plain_name ? version : std::wstring())
      .Append(L"tray\\");
}
