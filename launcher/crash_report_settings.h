#ifndef LAUNCHER_CRASH_REPORT_SETTINGS_H_
#define LAUNCHER_CRASH_REPORT_SETTINGS_H_

#include <cstdint>
#include <string>

#include "base/files/file_path.h"

namespace launcher {

// The application's "DisplayVersion" from its uninstall key: under
// HKEY_CURRENT_USER when rootkey is 0, HKEY_LOCAL_MACHINE otherwise. Empty
// when the key or a string value of it cannot be read.
std::wstring ReadDisplayVersion(int32_t rootkey, const std::wstring& subkey);

// Where the crash reporter of an installed version lies: exe_dir, the
// version, then "tray" with a trailing backslash. A version that is not a
// plain folder name (base::IsPlainFileName: no separator or colon, nothing
// that path normalization changes, such as "..." or a trailing blank, no
// device name) is left out, so the registry cannot point the reporter
// outside the installation.
base::FilePath CrashReporterDirFor(const base::FilePath& exe_dir,
                                   const std::wstring& version);

}  // namespace launcher

#endif  // LAUNCHER_CRASH_REPORT_SETTINGS_H_
