#include "base/system/sys_info.h"

#include <windows.h>

#include <cstdio>

namespace base {

std::string SysInfo::OperatingSystemVersion() {
  OSVERSIONINFOEXW info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  // Deprecated, but the version as this process is told it is what the
  // event reports. On failure the fields stay 0.
#if defined(_MSC_VER)
#pragma warning(push)
#pragma warning(disable : 4996)
#endif
  ::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info));
#if defined(_MSC_VER)
#pragma warning(pop)
#endif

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
