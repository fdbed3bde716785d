#include "base/process/launch.h"

#include <string>
#include <string_view>
#include <vector>

#include "base/win/scoped_handle.h"

namespace base {
namespace {

// False for a name Windows never gives a file. Such a program also cannot
// be written as the first element of a command line (a double quote ends
// it), so it could not be started as itself.
bool CanBeProgramName(std::wstring_view name) {
  // The long-path prefix is the one place where '?' belongs.
  constexpr std::wstring_view kLongPathPrefix = L"\\\\?\\";
  if (name.substr(0, kLongPathPrefix.size()) == kLongPathPrefix)
    name.remove_prefix(kLongPathPrefix.size());
  constexpr std::wstring_view kNeverInFileNames = L"\"<>|*?";
  for (wchar_t c : name) {
    if (c < L' ' || kNeverInFileNames.find(c) != std::wstring_view::npos)
      return false;
  }
  return true;
}

}  // namespace

Process LaunchProcess(const CommandLine& cmdline, const LaunchOptions& options,
                      DWORD* error) {
  DWORD ignored = ERROR_SUCCESS;
  if (!error) error = &ignored;
  *error = ERROR_SUCCESS;
  const std::wstring program = cmdline.GetProgram().value();
  if (!CanBeProgramName(program)) {
    *error = ERROR_INVALID_NAME;
    ::SetLastError(*error);
    return Process();
  }
  PROCESS_INFORMATION info = {};
  {
    // CreateProcessW may write into the command line buffer.
    const std::wstring text = cmdline.GetCommandLineString();
    std::vector<wchar_t> buffer(text.begin(), text.end());
    buffer.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    const wchar_t* directory = options.current_directory.empty()
                                   ? nullptr
                                   : options.current_directory.value().c_str();
    // The program is named outright rather than read from the command line:
    // no search, no ".exe" added, and a relative name resolves against this
    // process's working folder, so what runs is exactly what was named.
    if (!::CreateProcessW(program.c_str(), buffer.data(), nullptr, nullptr,
                          FALSE, 0, nullptr, directory, &startup, &info)) {
      *error = ::GetLastError();
    }
  }
  if (*error != ERROR_SUCCESS) {
    // Freeing the buffers may have touched the thread's last error; it is
    // left as the failed start made it, for callers that read it there.
    ::SetLastError(*error);
    return Process();
  }
  const win::ScopedHandle thread(info.hThread);
  return Process(info.hProcess);
}

}  // namespace base
