#include "base/process/launch.h"

#include <string>
#include <string_view>
#include <vector>

#include "base/win/scoped_handle.h"

namespace base {
namespace {

constexpr std::wstring_view kLongPathPrefix = L"\\\\?\\";

bool HasLongPathPrefix(std::wstring_view name) {
  return name.substr(0, kLongPathPrefix.size()) == kLongPathPrefix;
}

// False for a name Windows never gives a file. Such a program also cannot
// be written as the first element of a command line (a double quote ends
// it), so it could not be started as itself.
bool CanBeProgramName(std::wstring_view name) {
  // The long-path prefix is the one place where '?' belongs.
  if (HasLongPathPrefix(name)) name.remove_prefix(kLongPathPrefix.size());
  constexpr std::wstring_view kNeverInFileNames = L"\"<>|*?";
  for (wchar_t c : name) {
    if (c < L' ' || kNeverInFileNames.find(c) != std::wstring_view::npos)
      return false;
  }
  return true;
}

// Without the long-path prefix Windows takes a program only while its full
// path, with the terminator, fits in MAX_PATH; it refuses a longer one with
// ERROR_FILENAME_EXCED_RANGE. Checked here because Wine's CreateProcessW
// faults on such a name instead of refusing it.
bool FitsWithoutLongPathPrefix(const std::wstring& name) {
  if (HasLongPathPrefix(name)) return true;
  // The size the full path needs, terminator included; 0 when it cannot be
  // made, which the start itself then reports.
  const DWORD needed = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  return needed <= MAX_PATH;
}

// A process keeps its working folder in a buffer of MAX_PATH characters,
// with a separator at its end and the terminator, as SetCurrentDirectoryW
// asks; CreateProcessW refuses a longer one with ERROR_DIRECTORY, as it does
// a folder that is not there. The long-path prefix counts like any other
// characters. Checked here because Wine's CreateProcessW overruns that
// buffer instead of refusing.
bool WorkingFolderFits(const FilePath& folder) {
  if (folder.empty()) return true;  // the caller's own
  wchar_t full[MAX_PATH];
  // The full path's length when it fits with its terminator, else the size
  // it needs (more than MAX_PATH); 0 when it cannot be made.
  const DWORD length =
      ::GetFullPathNameW(folder.value().c_str(), MAX_PATH, full, nullptr);
  if (length == 0 || length >= MAX_PATH) return false;
  const DWORD separator = full[length - 1] == L'\\' ? 0 : 1;
  return length + separator < MAX_PATH;
}

// What CreateProcessW asks of a working folder besides its length: that it
// is there and is a folder.
bool WorkingFolderExists(const FilePath& folder) {
  if (folder.empty()) return true;
  const DWORD attributes = ::GetFileAttributesW(folder.value().c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY);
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
  // Windows looks at the working folder before the program.
  if (!WorkingFolderFits(options.current_directory)) {
    *error = ERROR_DIRECTORY;
    ::SetLastError(*error);
    return Process();
  }
  if (!FitsWithoutLongPathPrefix(program)) {
    *error = WorkingFolderExists(options.current_directory)
                 ? ERROR_FILENAME_EXCED_RANGE
                 : ERROR_DIRECTORY;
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
