#include "base/win/scoped_handle.h"

#include "base/logging.h"

namespace base {
namespace win {

void HandleTraits::Free(HANDLE handle) {
  if (!::CloseHandle(handle)) PLOG(ERROR) << "CloseHandle";
}

void FindHandleTraits::Free(HANDLE handle) {
  if (!::FindClose(handle)) PLOG(ERROR) << "FindClose";
}

}  // namespace win
}  // namespace base
