#ifndef BASE_WIN_SCOPED_HOOK_H_
#define BASE_WIN_SCOPED_HOOK_H_

#include <windows.h>

#include "base/scoped_generic.h"

namespace base {
namespace win {

// A windows hook from SetWindowsHookEx: UnhookWindowsHookEx. Header-only,
// so only programs that hook link user32 for it.
struct WindowsHookTraits {
  static HHOOK InvalidValue() { return nullptr; }
  static bool IsValid(HHOOK hook) { return hook != nullptr; }
  static void Free(HHOOK hook) { ::UnhookWindowsHookEx(hook); }
};
using ScopedWindowsHook = ScopedGeneric<HHOOK, WindowsHookTraits>;

}  // namespace win
}  // namespace base

#endif  // BASE_WIN_SCOPED_HOOK_H_
