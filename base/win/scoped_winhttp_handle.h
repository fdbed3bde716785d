#ifndef BASE_WIN_SCOPED_WINHTTP_HANDLE_H_
#define BASE_WIN_SCOPED_WINHTTP_HANDLE_H_

#include <windows.h>
#include <winhttp.h>

#include "base/scoped_generic.h"

namespace base {
namespace win {

// A WinHTTP session, connection or request: WinHttpCloseHandle. Header-only,
// so only the programs that use WinHTTP link it.
struct WinHttpHandleTraits {
  static HINTERNET InvalidValue() { return nullptr; }
  static bool IsValid(HINTERNET handle) { return handle != nullptr; }
  static void Free(HINTERNET handle) { ::WinHttpCloseHandle(handle); }
};
using ScopedWinHttpHandle = ScopedGeneric<HINTERNET, WinHttpHandleTraits>;

}  // namespace win
}  // namespace base

#endif  // BASE_WIN_SCOPED_WINHTTP_HANDLE_H_
