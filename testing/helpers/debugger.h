#ifndef TESTING_HELPERS_DEBUGGER_H_
#define TESTING_HELPERS_DEBUGGER_H_

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/helpers/test_util.h"

namespace testing_util {

// What the debugger loop does at a debuggee's events besides continuing
// it; each is optional. Breakpoints are the debugger's own; every other
// exception goes back to the debuggee as it would without a debugger.
struct DebugEvents {
  // Each OutputDebugString call, as its bytes (wide calls arrive as UTF-16
  // text converted to UTF-8).
  std::function<void(const std::string& text)> output;
  // Each DLL loaded into process; the loop closes the event's file after.
  std::function<void(HANDLE process, const LOAD_DLL_DEBUG_INFO& dll)>
      dll_loaded;
  // Whether the loop lets the debuggee go at an exception of that code: it
  // runs on without a debugger, so that its own handlers run as they would
  // (a debuggee's unhandled exception would end it at once).
  std::function<bool(DWORD code)> let_go_at;
};

enum class DebugEnd { kExited, kLetGo, kTimedOut };

// Debugs process (started with DEBUG_ONLY_THIS_PROCESS) until it exits or
// is let go. One that still runs after timeout_ms is ended (kTimedOut);
// should its end not arrive within 10 s more, it is let go as it is.
DebugEnd DebugUntilEnd(HANDLE process, DWORD timeout_ms,
                       const DebugEvents& events);

// Runs command_line as a debuggee and collects its debug output in lines
// until it exits. One that still runs after timeout_ms is ended
// (timed_out).
ProcessResult RunCollectingDebugOutput(const std::wstring& command_line,
                                       std::vector<std::string>* lines,
                                       DWORD timeout_ms = 60000);

}  // namespace testing_util

#endif  // TESTING_HELPERS_DEBUGGER_H_
