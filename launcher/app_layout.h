#ifndef LAUNCHER_APP_LAYOUT_H_
#define LAUNCHER_APP_LAYOUT_H_

#include <string>

#include "base/files/file_path.h"

// Where the application's files lie inside one of its version directories:
// the main executable "<app_name>.exe", and the "tray" folder with the tray
// executable "<app_name>_tray.exe" and the crash reporter.
namespace launcher {

inline constexpr wchar_t kTrayFolder[] = L"tray";
inline constexpr wchar_t kTraySuffix[] = L"_tray";
inline constexpr wchar_t kExeExtension[] = L"exe";

// The executables' file names, compared whole with running processes' names.
inline std::wstring MainExeName(const std::wstring& app_name) {
  return app_name + L"." + kExeExtension;
}
inline std::wstring TrayExeName(const std::wstring& app_name) {
  return app_name + kTraySuffix + L"." + kExeExtension;
}

inline base::FilePath TrayDir(const base::FilePath& version_dir) {
  return version_dir.Append(kTrayFolder);
}

// The tray folder with a trailing separator: the crash handler appends the
// reporter's file name to it directly.
inline base::FilePath CrashReporterDir(const base::FilePath& version_dir) {
  return base::FilePath(TrayDir(version_dir).value() + L"\\");
}

// The executables as they are started. AddExtension puts no second dot
// behind a name that already ends with one.
inline base::FilePath MainExePath(const base::FilePath& version_dir,
                                  const std::wstring& app_name) {
  return version_dir.Append(app_name).AddExtension(kExeExtension);
}
inline base::FilePath TrayExePath(const base::FilePath& version_dir,
                                  const std::wstring& app_name) {
  return TrayDir(version_dir)
      .Append(app_name + kTraySuffix)
      .AddExtension(kExeExtension);
}

}  // namespace launcher

#endif  // LAUNCHER_APP_LAYOUT_H_
