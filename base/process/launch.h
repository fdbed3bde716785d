#ifndef BASE_PROCESS_LAUNCH_H_
#define BASE_PROCESS_LAUNCH_H_

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/process/process.h"

namespace base {

struct LaunchOptions {
  // Waits for the child to end before LaunchProcess returns.
  bool wait = false;
  // Lets the child inherit the caller's inheritable handles.
  bool inherit_handles = false;
  // The child's working directory; empty means the caller's.
  FilePath current_directory;
};

// Starts cmdline.GetCommandLineString(). On failure the returned Process is
// not valid and GetLastError() still holds the reason.
Process LaunchProcess(const CommandLine& cmdline, const LaunchOptions& options);

}  // namespace base

#endif  // BASE_PROCESS_LAUNCH_H_
