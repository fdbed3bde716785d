#include <windows.h>

#include "base/win/system_library.h"
#include "launcher/launcher.h"
#include "launcher/start_up.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // First: a launcher may run elevated from a folder its user can write.
  base::win::RestrictDllSearchToSystemFolder();
  launcher::StartUp();

  launcher::Launcher run;
  run.Run();
  // Started applications run on; the exit code never reflects the run.
  return 0;
}
