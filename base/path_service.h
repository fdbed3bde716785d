#ifndef BASE_PATH_SERVICE_H_
#define BASE_PATH_SERVICE_H_

#include "base/files/file_path.h"

namespace base {

enum BasePathKey {
  FILE_EXE = 1,  // the running executable
  DIR_EXE,       // the directory that holds it
};

class PathService {
 public:
  // False, with *path untouched, when the key cannot be resolved.
  static bool Get(int key, FilePath* path);
  // Makes Get() return path for key from now on (used by tests).
  static bool Override(int key, const FilePath& path);
};

}  // namespace base

#endif  // BASE_PATH_SERVICE_H_
