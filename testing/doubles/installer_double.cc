// Stands in for the application's installer, which tests copy to the path
// that "installer_path" names. Each run appends one block to
// "<own path>.record" (UTF-8), written when the run ends:
//   cmd=<its whole command line>
//   cwd=<its working directory>
//   watched=<1 or 0: whether the file watched for its verb existed when
//            the run started; "-" when nothing is watched>
//   created=<when the process was created, in ms since 1970 (UTC): the
//            moment its starter's CreateProcess made it, whenever the run
//            itself gets going>
// followed by an empty line. As its very last act, after its record, a
// before-launch run creates "<own path>.before_launch_done", so a program
// started later can tell whether that run had ended by then.
//
// What a run does comes from "<own path>.behaviour", read anew by each run
// (key=value lines, all optional):
//   before_launch_ms=N    the before-launch run takes N ms (at most 60 s)
//   before_launch_exit=N  the before-launch run exits with N (default 0)
//   before_launch_moves_away=1
//                         the before-launch run renames its own file to
//                         "<own path>.moved", so no later run can start
//   watch.<verb>=<path>   the file whose existence at the start of a run
//                         with "--launcher_api=<verb>" its record tells,
//                         e.g. watch.switch_version_rollback=C:\x.txt
// Other runs end at once with 0.
#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <string>

#include "base/strings/utf_string_conversions.h"
#include "testing/doubles/double_record.h"

using double_record::ReadWholeFile;
using double_record::ValueOf;

namespace {

// This process's creation time in ms since 1970, or "-".
std::string CreationTime() {
  FILETIME created, exited, kernel, user;
  if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel,
                         &user)) {
    return "-";
  }
  const ULONGLONG since_1601 =
      (ULONGLONG{created.dwHighDateTime} << 32) | created.dwLowDateTime;
  constexpr ULONGLONG k1601To1970 = 116444736000000000ULL;  // 100 ns units
  return std::to_string((since_1601 - k1601To1970) / 10000);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring own = double_record::OwnPath();
  if (own.empty()) return 1;
  const wchar_t* command_line = ::GetCommandLineW();
  const std::wstring cwd = double_record::CurrentDirectory();

  const std::string behaviour = ReadWholeFile(own + L".behaviour");
  std::wstring verb;
  if (const wchar_t* api = std::wcsstr(command_line, L"--launcher_api=")) {
    api += std::wcslen(L"--launcher_api=");
    while (*api && *api != L' ' && *api != L'"') verb += *api++;
  }
  // Read first: whether the awaited file was there before this run did
  // anything, so a file that appears during the run does not count.
  const std::string watch =
      ValueOf(behaviour, "watch." + base::WideToUTF8(verb));
  std::string watched = "-";
  if (!watch.empty()) {
    watched = ::GetFileAttributesW(base::UTF8ToWide(watch).c_str()) ==
                      INVALID_FILE_ATTRIBUTES
                  ? "0"
                  : "1";
  }
  const bool before_launch = verb == L"switch_version_before_launch";
  int exit_code = 0;
  if (before_launch) {
    const unsigned long ms = std::strtoul(
        ValueOf(behaviour, "before_launch_ms").c_str(), nullptr, 10);
    if (ms) ::Sleep(ms > 60000 ? 60000 : static_cast<DWORD>(ms));
    exit_code = std::atoi(ValueOf(behaviour, "before_launch_exit").c_str());
    // A running program's file may be renamed, not deleted.
    if (ValueOf(behaviour, "before_launch_moves_away") == "1" &&
        !::MoveFileExW(own.c_str(), (own + L".moved").c_str(),
                       MOVEFILE_REPLACE_EXISTING)) {
      exit_code = 100;
    }
  }
  double_record::AppendToFile(
      own + L".record", "cmd=" + base::WideToUTF8(command_line) + "\ncwd=" +
                            base::WideToUTF8(cwd) + "\nwatched=" + watched +
                            "\ncreated=" + CreationTime() + "\n\n");
  if (before_launch)
    double_record::AppendToFile(own + L".before_launch_done", std::string());
  return exit_code;
}
