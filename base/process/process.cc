#include "base/process/process.h"

#include "base/logging.h"

namespace base {

Process Process::OpenWithAccess(DWORD pid, DWORD access) {
  return Process(::OpenProcess(access, FALSE, pid));
}

bool Process::WaitForExit(int* exit_code) const {
  if (!IsValid()) return false;
  if (::WaitForSingleObject(Handle(), INFINITE) != WAIT_OBJECT_0) {
    PLOG(ERROR) << "WaitForSingleObject";
    return false;
  }
  DWORD code = 0;
  if (!::GetExitCodeProcess(Handle(), &code)) {
    PLOG(ERROR) << "GetExitCodeProcess";
    return false;
  }
  if (exit_code) *exit_code = static_cast<int>(code);
  return true;
}

}  // namespace base
