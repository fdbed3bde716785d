#ifndef TESTING_HELPERS_DEBUG_OUTPUT_H_
#define TESTING_HELPERS_DEBUG_OUTPUT_H_

#include <windows.h>

#include <string>
#include <vector>

namespace testing_util {

struct DebuggedRun {
  bool started = false;
  // It still ran at the time-out and was ended.
  bool timed_out = false;
  DWORD exit_code = 0;
  // Each OutputDebugString call of the process, as its bytes (wide calls
  // arrive as UTF-16 text converted to UTF-8).
  std::vector<std::string> lines;
};

// Runs command_line as a debuggee and collects its debug output until it
// exits. One that still runs after timeout_ms is ended (timed_out); should
// its end not arrive within 10 s more, it is let go as it is.
DebuggedRun RunCollectingDebugOutput(const std::wstring& command_line,
                                     DWORD timeout_ms = 60000);

}  // namespace testing_util

#endif  // TESTING_HELPERS_DEBUG_OUTPUT_H_
