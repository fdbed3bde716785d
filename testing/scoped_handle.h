#ifndef TESTING_SCOPED_HANDLE_H_
#define TESTING_SCOPED_HANDLE_H_

#include <windows.h>

#include <memory>

namespace testing_util {

struct HandleCloser {
  void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};

// Owns a kernel handle and closes it when it goes.
using ScopedHandle = std::unique_ptr<void, HandleCloser>;

// Owns what CreateFileW and the like returned; INVALID_HANDLE_VALUE and null
// both give an empty owner.
inline ScopedHandle TakeHandle(HANDLE handle) {
  return ScopedHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

}  // namespace testing_util

#endif  // TESTING_SCOPED_HANDLE_H_
