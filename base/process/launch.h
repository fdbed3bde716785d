#ifndef BASE_PROCESS_LAUNCH_H_
#define BASE_PROCESS_LAUNCH_H_

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/process/process.h"

namespace base {

struct LaunchOptions {
  // The child's working directory; empty means the caller's.
  FilePath current_directory;
};

// Starts cmdline's program, named to CreateProcessW as it stands (a
// relative name resolves against this process's working folder), with
// cmdline.GetCommandLineString() as its command line. A program whose name
// no file can have (a double quote, <, >, |, *, ?, a control character) is
// refused with ERROR_INVALID_NAME. A working folder whose full path, with a
// separator at its end and the terminator, does not fit in MAX_PATH (the
// "\\?\" prefix counts) is refused with ERROR_DIRECTORY, as Windows refuses
// it, before the program is looked at; then a program whose full path does
// not fit in MAX_PATH (terminator included) without the "\\?\" prefix with
// ERROR_FILENAME_EXCED_RANGE, as Windows refuses it (ERROR_DIRECTORY when the
// working folder is missing too, which Windows looks at first). On failure the
// returned Process is not valid and *error (when given) holds the Windows error
// of the failed start; on success it is ERROR_SUCCESS. The thread's last error
// is left as the failed start made it, too.
Process LaunchProcess(const CommandLine& cmdline, const LaunchOptions& options,
                      DWORD* error = nullptr);

}  // namespace base

#endif  // BASE_PROCESS_LAUNCH_H_
