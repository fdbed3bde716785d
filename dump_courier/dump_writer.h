#ifndef DUMP_COURIER_DUMP_WRITER_H_
#define DUMP_COURIER_DUMP_WRITER_H_

#include <cstdint>

#include "base/files/file_path.h"

namespace dump_courier {

// Writes a minidump of process pid to "<new temporary file>.dmp" in the
// temporary folder. Returns its path, or an empty path when no dump was
// written. Both files stay on disk.
base::FilePath WriteProcessDump(uint32_t pid);

}  // namespace dump_courier

#endif  // DUMP_COURIER_DUMP_WRITER_H_
