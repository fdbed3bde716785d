#ifndef BASE_SYSTEM_SYS_INFO_H_
#define BASE_SYSTEM_SYS_INFO_H_

#include <string>

namespace base {

class SysInfo {
 public:
  // "major.minor.build" as GetVersionExW reports it to this process, with
  // " SPn" and ".m" of the service pack when they are not 0.
  static std::string OperatingSystemVersion();
};

}  // namespace base

#endif  // BASE_SYSTEM_SYS_INFO_H_
