#ifndef BASE_WIN_SCOPED_HANDLE_H_
#define BASE_WIN_SCOPED_HANDLE_H_

#include <windows.h>

#include "base/scoped_generic.h"

namespace base {
namespace win {

// Kernel objects and files: CloseHandle. Both null (most kernel calls) and
// INVALID_HANDLE_VALUE (CreateFile, toolhelp snapshots) mean "none", so one
// owner serves every HANDLE that CloseHandle releases.
struct HandleTraits {
  static HANDLE InvalidValue() { return nullptr; }
  static bool IsValid(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
  }
  static void Free(HANDLE handle);
};
using ScopedHandle = ScopedGeneric<HANDLE, HandleTraits>;

// FindFirstFile's search handles: FindClose.
struct FindHandleTraits {
  static HANDLE InvalidValue() { return INVALID_HANDLE_VALUE; }
  static bool IsValid(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
  }
  static void Free(HANDLE handle);
};
using ScopedFindHandle = ScopedGeneric<HANDLE, FindHandleTraits>;

// Memory that an API hands out to be released with LocalFree, such as
// CommandLineToArgvW's array.
template <typename T>
struct LocalAllocTraits {
  static T InvalidValue() { return nullptr; }
  static bool IsValid(T pointer) { return pointer != nullptr; }
  static void Free(T pointer) { ::LocalFree(pointer); }
};
template <typename T>
using ScopedLocalAlloc = ScopedGeneric<T, LocalAllocTraits<T>>;

// Memory from the process heap: HeapFree.
template <typename T>
struct ProcessHeapTraits {
  static T InvalidValue() { return nullptr; }
  static bool IsValid(T pointer) { return pointer != nullptr; }
  static void Free(T pointer) { ::HeapFree(::GetProcessHeap(), 0, pointer); }
};
template <typename T>
using ScopedProcessHeap = ScopedGeneric<T, ProcessHeapTraits<T>>;

}  // namespace win
}  // namespace base

#endif  // BASE_WIN_SCOPED_HANDLE_H_
