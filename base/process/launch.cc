#include "base/process/launch.h"

#include <vector>

namespace base {

Process LaunchProcess(const CommandLine& cmdline, const LaunchOptions& options) {
  PROCESS_INFORMATION info = {};
  DWORD error = ERROR_SUCCESS;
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
    if (!::CreateProcessW(nullptr, buffer.data(), nullptr, nullptr,
                          options.inherit_handles ? TRUE : FALSE, 0, nullptr,
                          directory, &startup, &info)) {
      error = ::GetLastError();
    }
  }
  if (error != ERROR_SUCCESS || !info.hProcess) {
    // Freeing the buffers may have touched the thread's last error; callers
    // read it right after a failed start.
    ::SetLastError(error);
    return Process();
  }
  ::CloseHandle(info.hThread);
  if (options.wait) ::WaitForSingleObject(info.hProcess, INFINITE);
  return Process(info.hProcess);
}

}  // namespace base
