#ifndef TESTING_HELPERS_DLL_PLANTING_H_
#define TESTING_HELPERS_DLL_PLANTING_H_

#include <windows.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/files/file_path.h"
#include "testing/helpers/test_util.h"

namespace testing_util {

// Wine's load order for DLLs of one program name (the prefix's
// AppDefaults\<program>\DllOverrides), removed afterwards. Wine reads the
// environment's overrides from the host side, which a Windows program cannot
// change for its children; the registry it reads at every process start.
// "native,builtin" makes a load by name take a file found on the search path
// before the system's own, as Windows does; "" makes the DLL unloadable.
class ScopedDllOverrides {
 public:
  // Pairs of a DLL's base name ("winhttp") and its load order.
  ScopedDllOverrides(
      const std::wstring& program,
      const std::vector<std::pair<std::wstring, std::wstring>>& orders);
  ~ScopedDllOverrides();
  ScopedDllOverrides(const ScopedDllOverrides&) = delete;
  ScopedDllOverrides& operator=(const ScopedDllOverrides&) = delete;
  bool ok() const { return ok_; }

 private:
  std::wstring key_;
  bool ok_ = false;
};

// Runs command_line in working_dir in a job, as a debuggee, which reports
// every DLL it loads, and waits until it and all it started have ended
// (timed_out, with error set, when they had not within timeout_ms).
// started(pid) is called once it runs. system_dlls gets the lower-case file
// names of the DLLs it loaded that the system folder holds ("shell32.dll"),
// from wherever it took them. Exceptions go back to the program as without
// a debugger; at an access violation the debugger lets it go, so that its
// crash handler runs as it would and what it loads after the fault is not
// listed.
ProcessResult RunListingDlls(const std::wstring& command_line,
                             const base::FilePath& working_dir,
                             const std::function<void(DWORD pid)>& started,
                             std::set<std::string>* system_dlls,
                             DWORD timeout_ms = 60000);

// The DLLs loaded with every program before its first instruction, which
// Windows takes from its known DLLs, never from the program's folder
// (lower case, as RunListingDlls names them).
const std::set<std::string>& KnownDlls();

// Puts a copy of planted_dll.dll under each name into each folder, and
// returns the load orders that prefer them: native first for each name.
// Empty when a copy failed.
std::vector<std::pair<std::wstring, std::wstring>> PlantMarkerDlls(
    const std::set<std::string>& names,
    const std::vector<base::FilePath>& folders);

// The paths of the planted DLLs that were loaded.
std::vector<std::string> LoadedMarkers(
    const std::set<std::string>& names,
    const std::vector<base::FilePath>& folders);

}  // namespace testing_util

#endif  // TESTING_HELPERS_DLL_PLANTING_H_
