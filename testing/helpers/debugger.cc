/*
 * Runs a Win32 debugger loop over one debuggee and turns its debug events into the optional
 * callbacks of DebugEvents. DebugString copies the text of an output event out of the debuggee's
 * memory. DebugUntilEnd waits for events, handles and continues each one, and returns once the
 * process exits, is let go, or outlasts its deadline plus a grace period. RunCollectingDebugOutput
 * sets an output callback that appends to the caller's vector and passes it to RunProcess.
 * WaitForDebugEvent only sees debuggees of the calling thread, so the loop must run on the thread
 * that started the process.
 */
#include "testing/helpers/debugger.h"

#include "base/strings/utf_string_conversions.h"
#include "base/win/scoped_handle.h"

namespace testing_util {

namespace {

// The text of an OUTPUT_DEBUG_STRING_EVENT, without its terminator.
std::string DebugString(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& s) {
  // Treated as a count of characters, so the wide branch reads twice as many bytes as the narrow
  // one.
  const size_t units = s.nDebugStringLength;
  SIZE_T read = 0;
  if (s.fUnicode) {
    std::wstring wide(units, L'\0');
    ::ReadProcessMemory(process, s.lpDebugStringData, wide.data(),
                        units * sizeof(wchar_t), &read);
    // Shrinks the text to what was actually read, so a short or failed read gives the part that
    // arrived (possibly empty) instead of trailing zeros.
    wide.resize(read / sizeof(wchar_t));
    // Only one trailing NUL is dropped: "hi\0" read as 3 units becomes "hi".
    if (!wide.empty() && wide.back() == L'\0') wide.pop_back();
    return base::WideToUTF8(wide);
  }
  std::string narrow(units, '\0');
  ::ReadProcessMemory(process, s.lpDebugStringData, narrow.data(), units,
                      &read);
  narrow.resize(read);
  if (!narrow.empty() && narrow.back() == '\0') narrow.pop_back();
  return narrow;
}

}  // namespace

DebugEnd DebugUntilEnd(HANDLE process, DWORD timeout_ms,
                       const DebugEvents& events) {
  const DWORD pid = ::GetProcessId(process);
  // How long an ended debuggee may take to report its end.
  constexpr ULONGLONG kEndMs = 10000;
  // GetTickCount64 does not wrap, so the deadline comparison stays valid for long runs.
  const ULONGLONG deadline = ::GetTickCount64() + timeout_ms;
  bool timed_out = false;
  for (;;) {
    // Checked before every event: a debuggee that never stops sending them
    // is ended all the same.
    const ULONGLONG now = ::GetTickCount64();
    // The timed_out flag makes TerminateProcess run only once. With timeout_ms 60000 starting at
    // tick 1000, the process is ended after tick 61000 and detached after tick 71000.
    if (!timed_out && now > deadline) {
      timed_out = true;
      ::TerminateProcess(process, 1);
    }
    if (timed_out && now > deadline + kEndMs) {
      ::DebugActiveProcessStop(pid);
      return DebugEnd::kTimedOut;
    }
    DEBUG_EVENT event;
    // The 100 ms wait means the deadline is checked again at least that often, even when no events
    // arrive.
    if (!::WaitForDebugEvent(&event, 100)) continue;
    DWORD status = DBG_CONTINUE;
    bool let_go = false;
    bool exited = false;
    switch (event.dwDebugEventCode) {
      case OUTPUT_DEBUG_STRING_EVENT:
        if (events.output)
          events.output(DebugString(process, event.u.DebugString));
        break;
      case EXCEPTION_DEBUG_EVENT: {
        const DWORD code = event.u.Exception.ExceptionRecord.ExceptionCode;
        // Breakpoints, including the loader's initial one, are continued as handled, so they do
        // not reach the debuggee.
        if (code != EXCEPTION_BREAKPOINT) status = DBG_EXCEPTION_NOT_HANDLED;
        // let_go_at is asked for every exception code, breakpoints included, and only if it is
        // set.
        let_go = events.let_go_at && events.let_go_at(code);
        break;
      }
      case CREATE_PROCESS_DEBUG_EVENT: {
        // The debugger is handed the image's file and closes it.
        const base::win::ScopedHandle image(event.u.CreateProcessInfo.hFile);
        break;
      }
      case LOAD_DLL_DEBUG_EVENT: {
        const base::win::ScopedHandle image(event.u.LoadDll.hFile);
        if (events.dll_loaded) events.dll_loaded(process, event.u.LoadDll);
        break;
      }
      case EXIT_PROCESS_DEBUG_EVENT:
        exited = true;
        break;
    }
    ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    // An exit that follows the forced end still reports kTimedOut.
    if (exited) return timed_out ? DebugEnd::kTimedOut : DebugEnd::kExited;
    // Turning off kill-on-exit first keeps the debuggee alive once this thread stops debugging it.
    if (let_go) {
      ::DebugSetProcessKillOnExit(FALSE);
      ::DebugActiveProcessStop(pid);
      return DebugEnd::kLetGo;
    }
  }
}

ProcessResult RunCollectingDebugOutput(const std::wstring& command_line,
                                       std::vector<std::string>* lines,
                                       DWORD timeout_ms) {
  DebugEvents events;
  // lines is captured by pointer and must outlive the RunProcess call. events lives on this stack
  // frame for exactly that long.
  events.output = [lines](const std::string& text) { lines->push_back(text); };
  return RunProcess({.command_line = command_line,
                     .debug_events = &events,
                     .timeout_ms = timeout_ms});
}

}  // namespace testing_util
