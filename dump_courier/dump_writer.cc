#include "dump_courier/dump_writer.h"

#include <windows.h>
#include <dbghelp.h>

#include "base/files/file_util.h"
#include "base/process/process.h"
#include "process_support/debug_log.h"

namespace {

// Data segments, handles, unloaded modules, memory that the stacks point
// to and the process/thread environment blocks: enough to look at a hang.
constexpr MINIDUMP_TYPE kDumpType = static_cast<MINIDUMP_TYPE>(
    MiniDumpWithDataSegs | MiniDumpWithHandleData |
    MiniDumpWithUnloadedModules | MiniDumpWithIndirectlyReferencedMemory |
    MiniDumpWithProcessThreadData);
static_assert(kDumpType == 0x165, "dump type");

// Closes the file on every way out.
class ScopedFile {
 public:
  explicit ScopedFile(HANDLE handle)
      : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  ~ScopedFile() { Close(); }
  ScopedFile(const ScopedFile&) = delete;
  ScopedFile& operator=(const ScopedFile&) = delete;

  bool IsValid() const { return handle_ != nullptr; }
  HANDLE Get() const { return handle_; }
  void Close() {
    if (handle_) ::CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_;
};

}  // namespace

base::FilePath WriteProcessDump(uint32_t pid) {
  base::FilePath temp_path;
  if (!base::CreateTemporaryFile(&temp_path)) return base::FilePath();
  base::FilePath path = temp_path.AddExtensionASCII("dmp");

  ScopedFile file(::CreateFileW(path.value().c_str(), GENERIC_WRITE, 0, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) {
    process_support::DebugLog("[dump_uploader]open failed");
    return base::FilePath();
  }

  base::Process process =
      base::Process::OpenWithAccess(pid, PROCESS_ALL_ACCESS);
  if (!process.IsValid()) {
    const DWORD error = ::GetLastError();
    process_support::DebugLog("[dump_uploader]create failed err=%d",
                              static_cast<int>(error));
    return base::FilePath();
  }

  const BOOL ok = ::MiniDumpWriteDump(process.Handle(), pid, file.Get(),
                                      kDumpType, nullptr, nullptr, nullptr);
  process_support::DebugLog("[dump_uploader]dump create %d", ok ? 1 : 0);
  if (!ok) path = base::FilePath();
  process.Close();
  file.Close();
  return path;
}
