#include "process_support/command_line_init.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/command_line.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/scoped_handle.h"
#include "base/win/system_library.h"

namespace process_support {

void InitCommandLine() {
  int argc = 0;
  // Without shell32 the command line cannot be split: as a failed split.
  const base::win::ScopedLocalAlloc<wchar_t**> argv(
      base::win::LoadSystemLibrary(L"shell32.dll")
          ? ::CommandLineToArgvW(::GetCommandLineW(), &argc)
          : nullptr);
  if (!argv.is_valid()) {
    ::OutputDebugStringW(L"cmd argv init error!");
    return;
  }
  // The base library reads GetCommandLineW() itself on Windows; the UTF-8
  // copies only satisfy Init's signature and are never read again.
  std::vector<char*> args(argc);
  for (int i = 0; i < argc; ++i)
    args[i] = _strdup(base::WideToUTF8(argv.get()[i]).c_str());
  base::CommandLine::Init(argc, args.data());
}

}  // namespace process_support
