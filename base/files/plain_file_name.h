#ifndef BASE_FILES_PLAIN_FILE_NAME_H_
#define BASE_FILES_PLAIN_FILE_NAME_H_

#include <string_view>

namespace base {

// True when name, used as one component of a Windows path, names exactly a
// file or folder of that name inside the folder it is appended to: it stays
// itself through Windows path normalization and is not a device. False for
// the empty name; for one holding a path separator, a colon (drive, stream),
// a control character or one of < > " | ? *; for one that ends in a dot or a
// blank ("..." and ".. " act as ".."), and for reserved device names (CON,
// NUL, COM1, LPT1, ..., also with an extension).
bool IsPlainFileName(std::wstring_view name);

}  // namespace base

#endif  // BASE_FILES_PLAIN_FILE_NAME_H_
