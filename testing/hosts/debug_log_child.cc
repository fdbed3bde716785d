// Writes debug lines through DebugLog for the test that reads them back.
#include "process_support/debug_log.h"

#include <string>

int main() {
  process_support::DebugLog("[dump_uploader]pid=%d, name=%s", 42,
                            "caf\xC3\xA9");
  process_support::DebugLog("%s", "");
  const std::string long_text(6000, 'k');
  process_support::DebugLog("%s|end", long_text.c_str());
  return 0;
}
