#include <windows.h>
#include <imm.h>

#include "process_support/command_line_init.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  ::ImmDisableIME(::GetCurrentThreadId());
  InitCommandLine();
  // Capturing and uploading are not in this build yet: nothing is written.
  return -1;
}
