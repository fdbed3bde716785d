#include "launcher/crash_report_settings.h"

#include "base/files/plain_file_name.h"
#include "base/win/registry.h"
#include "launcher/app_layout.h"

namespace launcher {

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
  // The reporter gets full access to this process: the registry must not be
  // able to pick another one.
  return CrashReporterDir(
      exe_dir.Append(base::IsPlainFileName(version) ? version : L""));
}

}  // namespace launcher
