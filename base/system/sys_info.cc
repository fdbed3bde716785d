#include "base/system/sys_info.h"

#include <windows.h>

#include <cstdio>

namespace base {

std::string SysInfo::OperatingSystemVersion() {
  OSVERSIONINFOEXW info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  if (!::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) return "0.0.0";

  char text[64];
  std::snprintf(text, sizeof(text), "%d.%d.%d",
                static_cast<int>(info.dwMajorVersion),
                static_cast<int>(info.dwMinorVersion),
                static_cast<int>(info.dwBuildNumber));
  std::string version = text;
  if (info.wServicePackMajor != 0) {
    std::snprintf(text, sizeof(text), " SP%d", info.wServicePackMajor);
    version += text;
    if (info.wServicePackMinor != 0) {
      std::snprintf(text, sizeof(text), ".%d", info.wServicePackMinor);
      version += text;
    }
  }
  return version;
}

}  // namespace base
