#ifndef BASE_FILES_FILE_UTIL_H_
#define BASE_FILES_FILE_UTIL_H_

#include "base/files/file_path.h"

namespace base {

bool PathExists(const FilePath& path);

}  // namespace base

#endif  // BASE_FILES_FILE_UTIL_H_
