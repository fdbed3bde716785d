// Writes debug lines through DebugLog for the test that reads them back.
#include "process_support/debug_log.h"

#include <string>

int main() {
  DebugLog("[dump_uploader]pid=%d, name=%s", 42, "caf\xC3\xA9");
  DebugLog("%s", "");
  const std::string long_text(6000, 'k');
  DebugLog("%s|end", long_text.c_str());
  return 0;
}
