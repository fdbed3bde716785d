// A small process for dump_courier to dump in tests (dumping a large one is
// slow under Wine). It only waits until the test ends it, a minute at most.
#include <windows.h>

int main() {
  ::Sleep(60000);
  return 0;
}
