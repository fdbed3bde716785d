// Stands in for the application's installer, which tests copy to the path
// that "installer_path" names. Each run appends one block to
// "<own path>.record" (UTF-8), written when the run ends:
//   cmd=<its whole command line>
//   cwd=<its working directory>
//   watched=<1 or 0: whether the file watched for its verb existed at
//            that moment; "-" when nothing is watched>
// followed by an empty line.
//
// What a run does comes from "<own path>.behaviour", read anew by each run
// (key=value lines, all optional):
//   before_launch_ms=N    the before-launch run takes N ms (at most 60 s)
//   before_launch_exit=N  the before-launch run exits with N (default 0)
//   before_launch_moves_away=1
//                         the before-launch run renames its own file to
//                         "<own path>.moved", so no later run can start
//   watch.<verb>=<path>   the file whose existence the record of a run with
//                         "--launcher_api=<verb>" tells, e.g.
//                         watch.switch_version_rollback=C:\x.txt
// Other runs end at once with 0.
#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <string>

#include "base/win/scoped_handle.h"
#include "testing/double_record.h"

namespace {

using double_record::ToUtf8;

std::wstring FromUtf8(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = ::MultiByteToWideChar(
      CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(size, L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                        out.data(), size);
  return out;
}

std::wstring OwnPath() {
  wchar_t exe[MAX_PATH * 4];
  const DWORD len = ::GetModuleFileNameW(nullptr, exe, MAX_PATH * 4);
  if (len == 0 || len >= MAX_PATH * 4) return std::wstring();
  return std::wstring(exe, len);
}

std::string ReadFile(const std::wstring& path) {
  const base::win::ScopedHandle file(::CreateFileW(
      path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
      OPEN_EXISTING, 0, nullptr));
  if (!file.is_valid()) return std::string();
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  while (::ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr) &&
         read > 0)
    text.append(buffer, read);
  return text;
}

// The value of key in "key=value" lines, or empty.
std::string ValueOf(const std::string& text, const std::string& key) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, key.size() + 1, key + "=") == 0)
      return line.substr(key.size() + 1);
    start = end + 1;
  }
  return std::string();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring own = OwnPath();
  if (own.empty()) return 1;
  const wchar_t* command_line = ::GetCommandLineW();
  const std::wstring cwd = double_record::CurrentDirectory();

  const std::string behaviour = ReadFile(own + L".behaviour");
  std::wstring verb;
  if (const wchar_t* api = std::wcsstr(command_line, L"--launcher_api=")) {
    api += std::wcslen(L"--launcher_api=");
    while (*api && *api != L' ' && *api != L'"') verb += *api++;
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

  const std::string watch = ValueOf(behaviour, "watch." + ToUtf8(verb));
  std::string watched = "-";
  if (!watch.empty()) {
    watched =
        ::GetFileAttributesW(FromUtf8(watch).c_str()) == INVALID_FILE_ATTRIBUTES
            ? "0"
            : "1";
  }
  double_record::AppendToFile(
      own + L".record", "cmd=" + ToUtf8(command_line) + "\ncwd=" + ToUtf8(cwd) +
                            "\nwatched=" + watched + "\n\n");
  return exit_code;
}
