#include "dump_courier/dump_writer.h"

#include <windows.h>
#include <dbghelp.h>

#include "base/files/file_util.h"
#include "base/process/process.h"
#include "base/win/scoped_handle.h"
#include "base/win/system_library.h"
#include "process_support/debug_log.h"

namespace dump_courier {

namespace {

// Data segments, handles, unloaded modules, memory that the stacks point
// to and the process/thread environment blocks: enough to look at a hang.
constexpr MINIDUMP_TYPE kDumpType = static_cast<MINIDUMP_TYPE>(
    MiniDumpWithDataSegs | MiniDumpWithHandleData |
    MiniDumpWithUnloadedModules | MiniDumpWithIndirectlyReferencedMemory |
    MiniDumpWithProcessThreadData);
static_assert(kDumpType == 0x165, "dump type");

}  // namespace

base::FilePath WriteProcessDump(uint32_t pid) {
  base::FilePath temp_path;
  if (!base::CreateTemporaryFile(&temp_path)) return base::FilePath();
  base::FilePath path = temp_path.AddExtensionASCII("dmp");

  // Only a file made here and now: the name is known as soon as the ".tmp"
  // file shows up in a folder others may write to, so whatever is already
  // there (a link planted meanwhile) is refused rather than written through.
  // Nothing of ours can be there: the names are random and never reused.
  // Closed on every way out; null and INVALID_HANDLE_VALUE both mean none.
  base::win::ScopedHandle file(
      ::CreateFileW(path.value().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.is_valid()) {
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

  // Without dbghelp no dump is written.
  const BOOL ok = base::win::LoadSystemLibrary(L"dbghelp.dll") &&
                  ::MiniDumpWriteDump(process.Handle(), pid, file.get(),
                                      kDumpType, nullptr, nullptr, nullptr);
  process_support::DebugLog("[dump_uploader]dump create %d", ok ? 1 : 0);
  if (!ok) path = base::FilePath();
  process.Close();
  file.reset();
  return path;
}

}  // namespace dump_courier
