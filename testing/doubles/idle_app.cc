// Stands in for a running application: it does nothing until it is ended.
// The optional argument caps its life in milliseconds, so a test that dies
// early leaves nothing behind for long.
#include <windows.h>

#include <cstdlib>

int wmain(int argc, wchar_t** argv) {
  const DWORD life_ms = argc > 1 ? wcstoul(argv[1], nullptr, 10) : 120000;
  ::Sleep(life_ms);
  return 0;
}
