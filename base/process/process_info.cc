#include "base/process/process_info.h"

#include <windows.h>

#include "base/logging.h"
#include "base/win/scoped_handle.h"
#include "base/win/system_library.h"

namespace base {

bool IsCurrentProcessElevated() {
  win::ScopedHandle token;
  // Logged there; counts as a token that cannot be read.
  if (!win::LoadSystemLibrary(L"advapi32.dll")) return false;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY,
                          token.receive())) {
    PLOG(ERROR) << "OpenProcessToken";
    return false;
  }
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  if (!::GetTokenInformation(token.get(), TokenElevation, &elevation,
                             sizeof(elevation), &size)) {
    PLOG(ERROR) << "GetTokenInformation";
    return false;
  }
  return elevation.TokenIsElevated != 0;
}

}  // namespace base
