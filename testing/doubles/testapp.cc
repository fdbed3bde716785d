// Stands in for the application's main and tray executables, which tests copy
// under the names the launcher looks for. Each run appends what it was given
// to "<own path>.record" (UTF-8): a line "cmd=" with its whole command line
// and a line "cwd=" with its working directory. With the switch
// "stay_alive_ms=N" it then stays alive for N ms (at most 5 minutes) so
// tests can see it running.
//
// "<own path>.behaviour" (optional, key=value lines) may name a file with
// "watch=<path>"; the record then gets a third line "watched=" with 1 or 0,
// whether that file existed when the run started, so tests see what had
// happened before this program was started.
#include <windows.h>

#include <cwchar>
#include <string>

#include "base/strings/utf_string_conversions.h"
#include "testing/doubles/double_record.h"

namespace {

DWORD StayAliveMs(const wchar_t* command_line) {
  const wchar_t* found = std::wcsstr(command_line, L"--stay_alive_ms=");
  if (!found) return 0;
  const unsigned long ms =
      std::wcstoul(found + std::wcslen(L"--stay_alive_ms="), nullptr, 10);
  return ms > 300000 ? 300000 : static_cast<DWORD>(ms);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring own = double_record::OwnPath();
  if (own.empty()) return 1;
  // Read before anything else: what existed when this program was started.
  const std::string watch = double_record::ValueOf(
      double_record::ReadWholeFile(own + L".behaviour"), "watch");
  std::string watched;
  if (!watch.empty()) {
    watched = ::GetFileAttributesW(base::UTF8ToWide(watch).c_str()) ==
                      INVALID_FILE_ATTRIBUTES
                  ? "watched=0\n"
                  : "watched=1\n";
  }
  const wchar_t* command_line = ::GetCommandLineW();
  double_record::AppendToFile(
      own + L".record",
      "cmd=" + base::WideToUTF8(command_line) + "\ncwd=" +
          base::WideToUTF8(double_record::CurrentDirectory()) + "\n" + watched);
  if (const DWORD ms = StayAliveMs(command_line)) ::Sleep(ms);
  return 0;
}
