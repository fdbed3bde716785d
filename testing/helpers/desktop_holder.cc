// Holds Wine's desktop for a whole run: tools/run_env.sh starts it with the
// run's Wine server, and the end of that server ends it.
//
// Wine starts its desktop process (explorer.exe /desktop) from the first
// process that wants the desktop window, as that process's child, and tells
// it to quit a second after the threads on the desktop are only its own.
// Without a holder, a quiet moment of a run ends the desktop process, and
// the next test process that wants the desktop window starts a new one
// inside its test's job object; the test's wait for its whole process tree
// then waits for the desktop until it times out.
//
// This program asks for the desktop window, so that the desktop process is
// started here, outside every job, and then stays on the desktop with two
// threads. The server counts the threads on the desktop, and compares them
// with the desktop process's threads while one of those is still ending:
// with a single thread here, the end of one of the desktop process's own
// threads would look like the end of the last other user.
// "ready" on standard output says that the desktop window is there.
#include <windows.h>

#include <cstdio>

#include "base/logging.h"
#include "base/win/scoped_handle.h"

namespace {

DWORD WINAPI StayOnDesktop(void*) {
  ::Sleep(INFINITE);
  return 0;
}

}  // namespace

int wmain() {
  if (!::GetDesktopWindow()) {
    PLOG(ERROR) << "GetDesktopWindow";
    return 1;
  }
  // A thread made now is on the desktop from its start, as this one is.
  const base::win::ScopedHandle second(
      ::CreateThread(nullptr, 0, StayOnDesktop, nullptr, 0, nullptr));
  if (!second.is_valid()) {
    PLOG(ERROR) << "CreateThread";
    return 1;
  }
  std::puts("ready");
  std::fflush(stdout);
  ::Sleep(INFINITE);
  return 0;
}
