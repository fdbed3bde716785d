#ifndef BASE_CHECK_H_
#define BASE_CHECK_H_

namespace logging {

// STATUS_ASSERTION_FAILURE: the exception, and with no handler the exit
// code, of a failed CHECK.
constexpr unsigned long kCheckFailureExceptionCode = 0xC0000420;

// Logs "Check failed: <condition>" as an ERROR line of file and line, then
// ends the process with a non-continuable kCheckFailureExceptionCode, which
// an installed crash handler takes like any other fault.
[[noreturn]] void CheckFailed(const char* file, int line,
                              const char* condition);

}  // namespace logging

// Stops the process, in every build, when condition is false. Only for a
// programming error after which the process would go on doing harm
// silently (an owner freeing what it still holds); never for anything the
// system, the files or the network can cause.
#define CHECK(condition)              \
  ((condition) ? static_cast<void>(0) \
               : ::logging::CheckFailed(__FILE__, __LINE__, #condition))

#endif  // BASE_CHECK_H_
