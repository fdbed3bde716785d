#include "base/win/scoped_handle.h"

#include "base/logging.h"

namespace base {
namespace win {

void HandleTraits::Free(HANDLE handle) {
  // Callers often read the last error of a failed call after its handles
  // have gone; closing must not change it.
  const DWORD error = ::GetLastError();
  if (!::CloseHandle(handle)) PLOG(ERROR) << "CloseHandle";
  ::SetLastError(error);
}

void FindHandleTraits::Free(HANDLE handle) {
  if (!::FindClose(handle)) PLOG(ERROR) << "FindClose";
}

}  // namespace win
}  // namespace base
