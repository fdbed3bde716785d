#ifndef LAUNCHER_START_UP_H_
#define LAUNCHER_START_UP_H_

#include <windows.h>

namespace launcher {

// Everything the launcher does before its run, in this order: the process
// command line, logging ("enable_log"), the launch constants, crash
// reporting when they ask for it, and the process's AppUserModelID. Once per
// process, on the main thread.
void StartUp();

// The call that sets the process's AppUserModelID, shaped like
// SetCurrentProcessExplicitAppUserModelID.
using SetAumidFunction = HRESULT(WINAPI*)(PCWSTR id);

// For tests only: StartUp calls function instead of
// SetCurrentProcessExplicitAppUserModelID, so a test sees the call (Wine
// keeps no id that could be read back). Null restores the system's call.
void SetAumidSetterForTesting(SetAumidFunction function);

}  // namespace launcher

#endif  // LAUNCHER_START_UP_H_
