#ifndef BASE_FILES_SCOPED_FILE_H_
#define BASE_FILES_SCOPED_FILE_H_

#include <cstdio>

#include "base/scoped_generic.h"

namespace base {

// A C runtime stream (fopen, _wfopen), fclose()d when it goes.
struct FileStreamTraits {
  static FILE* InvalidValue() { return nullptr; }
  static bool IsValid(FILE* stream) { return stream != nullptr; }
  static void Free(FILE* stream) { std::fclose(stream); }
};
using ScopedFILE = ScopedGeneric<FILE*, FileStreamTraits>;

}  // namespace base

#endif  // BASE_FILES_SCOPED_FILE_H_
