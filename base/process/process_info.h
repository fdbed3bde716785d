#ifndef BASE_PROCESS_PROCESS_INFO_H_
#define BASE_PROCESS_PROCESS_INFO_H_

namespace base {

// True when the current process's token is elevated; false also when the
// token cannot be opened or queried.
bool IsCurrentProcessElevated();

}  // namespace base

#endif  // BASE_PROCESS_PROCESS_INFO_H_
