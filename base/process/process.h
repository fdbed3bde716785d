#ifndef BASE_PROCESS_PROCESS_H_
#define BASE_PROCESS_PROCESS_H_

#include <windows.h>

namespace base {

// Owns a process handle (or none) and closes it on destruction. Move-only.
class Process {
 public:
  Process() = default;
  // Takes ownership of handle; null and INVALID_HANDLE_VALUE mean none.
  explicit Process(HANDLE handle);
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  // OpenProcess without handle inheritance. On failure the result is not
  // valid and GetLastError() still holds OpenProcess's error.
  static Process OpenWithAccess(DWORD pid, DWORD access);

  bool IsValid() const { return handle_ != nullptr; }
  HANDLE Handle() const { return handle_; }
  // Closes the handle; the process itself runs on.
  void Close();
  // Waits without a time limit. False when there is no process or the wait
  // or the exit code lookup failed; exit_code may be null.
  bool WaitForExit(int* exit_code) const;

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace base

#endif  // BASE_PROCESS_PROCESS_H_
