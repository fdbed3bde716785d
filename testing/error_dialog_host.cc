// Shows the launcher's error dialog with the launch constants of its own tag
// and the message given as its argument, then exits 0, so that a test can
// look at the box from outside and answer it.
#include <windows.h>

#include "launcher/error_dialog.h"
#include "launcher/launcher_constants.h"

int wmain(int argc, wchar_t** argv) {
  launcher_constants::InitLaunchConstants();
  launcher::ShowErrorDialog(argc > 1 ? argv[1] : L"");
  return 0;
}
