#include "base/files/file_util.h"

#include <windows.h>

namespace base {

bool PathExists(const FilePath& path) {
  return ::GetFileAttributesW(path.value().c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace base
