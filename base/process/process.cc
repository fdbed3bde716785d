#include "base/process/process.h"

#include <utility>

namespace base {

Process::Process(HANDLE handle)
    : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}

Process::Process(Process&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

Process::~Process() { Close(); }

Process Process::OpenWithAccess(DWORD pid, DWORD access) {
  return Process(::OpenProcess(access, FALSE, pid));
}

void Process::Close() {
  if (!handle_) return;
  ::CloseHandle(handle_);
  handle_ = nullptr;
}

bool Process::WaitForExit(int* exit_code) const {
  if (!handle_) return false;
  if (::WaitForSingleObject(handle_, INFINITE) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  if (!::GetExitCodeProcess(handle_, &code)) return false;
  if (exit_code) *exit_code = static_cast<int>(code);
  return true;
}

}  // namespace base
