#ifndef BASE_WIN_FATAL_EXCEPTION_H_
#define BASE_WIN_FATAL_EXCEPTION_H_

#include <windows.h>

namespace base {
namespace win {

// Ends the process with a non-continuable structured exception, which
// reaches the crash handler like any other fault. Nothing returns from such
// an exception; should the raise come back all the same, the process ends
// with the exception code as its exit code.
[[noreturn]] inline void RaiseFatalException(
    DWORD code, DWORD argument_count = 0,
    const ULONG_PTR* arguments = nullptr) {
  ::RaiseException(code, EXCEPTION_NONCONTINUABLE, argument_count, arguments);
  ::TerminateProcess(::GetCurrentProcess(), code);
  ::ExitProcess(code);  // only should the process refuse to terminate
}

}  // namespace win
}  // namespace base

#endif  // BASE_WIN_FATAL_EXCEPTION_H_
