/*
 * Runs a command line as a debuggee and collects each OutputDebugString text it sends, along with
 * its exit code. The loop waits for debug events in 100 ms slices and checks the deadline before
 * each one. Once timeout_ms has passed it terminates the debuggee, and kEndMs later it detaches
 * and gives up. Each event it receives is answered with ContinueDebugEvent, and the file handles
 * handed over for the image and DLLs are closed.
 */
#include "testing/helpers/debug_output.h"

#include "base/strings/utf_string_conversions.h"
#include "base/win/scoped_handle.h"

namespace testing_util {

DebuggedRun RunCollectingDebugOutput(const std::wstring& command_line,
                                     DWORD timeout_ms) {
  DebuggedRun run;
  // CreateProcessW may write into its command line, so it gets a writable, NUL-ended copy.
  std::vector<wchar_t> text(command_line.begin(), command_line.end());
  text.push_back(L'\0');
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  if (!::CreateProcessW(nullptr, text.data(), nullptr, nullptr, FALSE,
                        DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr, &startup,
                        &info)) {
    // On failure, started stays false and lines stays empty.
    return run;
  }
  const base::win::ScopedHandle thread(info.hThread);
  const base::win::ScopedHandle process(info.hProcess);
  run.started = true;
  // How long an ended debuggee may take to report its end.
  constexpr ULONGLONG kEndMs = 10000;
  // Example: with timeout_ms 5000 and a start at tick 1000, the deadline is 6000; termination
  // comes at the first check after 6000, and detaching after 16000.
  const ULONGLONG deadline = ::GetTickCount64() + timeout_ms;
  for (bool running = true; running;) {
    // Checked before every event: a debuggee that never stops sending them
    // is ended all the same.
    const ULONGLONG now = ::GetTickCount64();
    if (!run.timed_out && now > deadline) {
      run.timed_out = true;
      ::TerminateProcess(process.get(), 1);
    }
    if (run.timed_out && now > deadline + kEndMs) {
      ::DebugActiveProcessStop(info.dwProcessId);
      break;
    }
    DEBUG_EVENT event;
    // The 100 ms wait bounds each turn, so the deadline is checked even when no events arrive.
    if (!::WaitForDebugEvent(&event, 100)) continue;
    DWORD status = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case OUTPUT_DEBUG_STRING_EVENT: {
        const OUTPUT_DEBUG_STRING_INFO& s = event.u.DebugString;
        // The length counts units and includes the trailing NUL, which is removed after the read.
        const size_t units = s.nDebugStringLength;
        if (s.fUnicode) {
          std::wstring wide(units, L'\0');
          SIZE_T read = 0;
          ::ReadProcessMemory(process.get(), s.lpDebugStringData, wide.data(),
                              units * sizeof(wchar_t), &read);
          // Only what ReadProcessMemory copied is kept, so a failed read gives an empty line.
          wide.resize(read / sizeof(wchar_t));
          if (!wide.empty() && wide.back() == L'\0') wide.pop_back();
          run.lines.push_back(base::WideToUTF8(wide));
        } else {
          std::string narrow(units, '\0');
          SIZE_T read = 0;
          ::ReadProcessMemory(process.get(), s.lpDebugStringData, narrow.data(),
                              units, &read);
          narrow.resize(read);
          if (!narrow.empty() && narrow.back() == '\0') narrow.pop_back();
          run.lines.push_back(narrow);
        }
        break;
      }
      case EXCEPTION_DEBUG_EVENT:
        // Breakpoints are ours to swallow; everything else goes back to the
        // process as it would without a debugger.
        if (event.u.Exception.ExceptionRecord.ExceptionCode !=
            EXCEPTION_BREAKPOINT)
          status = DBG_EXCEPTION_NOT_HANDLED;
        break;
      case CREATE_PROCESS_DEBUG_EVENT: {
        // The debugger is handed the image's file and closes it.
        const base::win::ScopedHandle image(event.u.CreateProcessInfo.hFile);
        break;
      }
      case LOAD_DLL_DEBUG_EVENT: {
        const base::win::ScopedHandle image(event.u.LoadDll.hFile);
        break;
      }
      case EXIT_PROCESS_DEBUG_EVENT:
        // The exit event still gets its ContinueDebugEvent before the loop ends.
        running = false;
        break;
    }
    ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
  }
  ::WaitForSingleObject(process.get(), 5000);
  ::GetExitCodeProcess(process.get(), &run.exit_code);
  return run;
}

}  // namespace testing_util
