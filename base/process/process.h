#ifndef BASE_PROCESS_PROCESS_H_
#define BASE_PROCESS_PROCESS_H_

#include <windows.h>

#include "base/win/scoped_handle.h"

namespace base {

// Owns a process handle (or none) and closes it on destruction. Move-only.
class Process {
 public:
  Process() = default;
  // Takes ownership of handle; null and INVALID_HANDLE_VALUE mean none.
  explicit Process(HANDLE handle) : handle_(handle) {}
  Process(Process&& other) noexcept = default;
  Process& operator=(Process&& other) noexcept = default;

  // OpenProcess without handle inheritance. On failure the result is not
  // valid and GetLastError() still holds OpenProcess's error.
  static Process OpenWithAccess(DWORD pid, DWORD access);

  bool IsValid() const { return handle_.is_valid(); }
  HANDLE Handle() const { return IsValid() ? handle_.get() : nullptr; }
  // Closes the handle; the process itself runs on.
  void Close() { handle_.reset(); }
  // Waits without a time limit. False when there is no process or the wait
  // or the exit code lookup failed; exit_code may be null.
  bool WaitForExit(int* exit_code) const;

 private:
  win::ScopedHandle handle_;
};

}  // namespace base

#endif  // BASE_PROCESS_PROCESS_H_
