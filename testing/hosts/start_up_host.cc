// Runs the launcher's start-up (everything before its run) under the launch
// constants of its own tag, and appends each AppUserModelID it sets to the
// file named by its argument, one line each (id="<the id, UTF-8>"), before
// passing it on to the system. Wine's SetCurrentProcessExplicitAppUserModelID
// keeps nothing that could be read back.
#include <windows.h>

#include <shobjidl.h>

#include <string>

#include "base/strings/utf_string_conversions.h"
#include "launcher/start_up.h"
#include "testing/doubles/double_record.h"

namespace {

const wchar_t* g_record = nullptr;

HRESULT WINAPI RecordingSetAumid(PCWSTR id) {
  std::string line = "id=";
  if (id) {
    line.push_back('"');
    line.append(base::WideToUTF8(id)).push_back('"');
  } else {
    line.append("null");
  }
  line.push_back('\n');
  // A lost record must not pass for a call that was never made.
  if (!double_record::AppendToFile(g_record, line)) ::ExitProcess(3);
  return ::SetCurrentProcessExplicitAppUserModelID(id);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  g_record = argv[1];
  launcher::SetAumidSetterForTesting(&RecordingSetAumid);
  launcher::StartUp();
  return 0;
}
