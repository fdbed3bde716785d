#ifndef BASE_FILES_FILE_UTIL_H_
#define BASE_FILES_FILE_UTIL_H_

#include "base/files/file_path.h"

namespace base {

bool PathExists(const FilePath& path);

// Creates a new empty file named "<random v4 UUID>.tmp" in the temporary
// folder and closes it; *path gets its long path form when that fits in
// MAX_PATH. False (and *path untouched) when no file could be made.
bool CreateTemporaryFile(FilePath* path);

}  // namespace base

#endif  // BASE_FILES_FILE_UTIL_H_
