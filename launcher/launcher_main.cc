#include <windows.h>

#include "launcher/launcher.h"
#include "launcher/start_up.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  launcher::StartUp();

  launcher::Launcher run;
  run.Run();
  // Started applications run on; the exit code never reflects the run.
  return 0;
}
