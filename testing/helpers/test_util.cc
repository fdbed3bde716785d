/*
 * Provides test support for Windows under Wine: scoped objects for a temporary folder, registry
 * key, environment change and job object whose destructors undo what they made, file helpers
 * including sparse files, Wine path conversion and starting child processes. Every process start
 * goes through CreateProcessWith. StartProcess wraps it with job membership: a child given a job
 * is created suspended, assigned to the job, then resumed. RunProcess builds on StartProcess: it
 * runs a debug loop, a wait for the child or a wait for the job to empty, and ends what still runs
 * at the time-out. WaitFor polls for conditions such as a host symlink appearing or a job
 * emptying.
 */
#include "testing/helpers/test_util.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "base/check.h"
#include "base/path_service.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/registry.h"
#include "base/win/scoped_handle.h"
#include "testing/helpers/debugger.h"

namespace testing_util {

base::FilePath BinDir() {
  wchar_t buffer[MAX_PATH * 4];
  // A null module means the running executable, so DirName gives the folder holding it.
  const DWORD len = ::GetModuleFileNameW(nullptr, buffer, ARRAYSIZE(buffer));
  return base::FilePath(std::wstring_view(buffer, len)).DirName();
}

base::FilePath BuiltLauncher() {
  return BinDir().Append(L"stovrel_launcher_quiet.exe");
}

ScopedTempDir::ScopedTempDir() {
  wchar_t temp[MAX_PATH];
  const DWORD length = ::GetTempPathW(MAX_PATH, temp);
  // GetTempPathW gives 0 on failure and a required size above MAX_PATH when the buffer is too
  // small; either way parent stays empty, no attempt is made, and the abort reports
  // ERROR_PATH_NOT_FOUND.
  const std::wstring parent =
      length && length < MAX_PATH ? std::wstring(temp, length) : L"";
  // Shared by every ScopedTempDir of the process and incremented atomically, so two folders made
  // in the same tick by the same process still differ; the process id separates parallel test
  // processes.
  static LONG counter = 0;
  // Only a name that is taken is worth another try; any other error (the
  // temporary folder itself missing, say) stays.
  constexpr int kAttempts = 100;
  DWORD error = ERROR_PATH_NOT_FOUND;
  for (int attempt = 0; attempt < kAttempts && !parent.empty(); ++attempt) {
    wchar_t name[64];
    swprintf(name, 64, L"stovrel_test_%lu_%ld_%lu", ::GetCurrentProcessId(),
             ::InterlockedIncrement(&counter), ::GetTickCount());
    base::FilePath candidate = base::FilePath(parent).Append(name);
    if (::CreateDirectoryW(candidate.value().c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
    error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS) break;
  }
  // The message is flushed by hand because abort need not flush stdio buffers.
  std::fprintf(stderr,
               "ScopedTempDir: no fresh folder could be made under the "
               "temporary folder \"%s\" (up to %d names tried), error %lu\n",
               base::WideToUTF8(parent).c_str(), kAttempts, error);
  std::fflush(stderr);
  std::abort();
}

// A folder or file that cannot be deleted is left behind without notice.
ScopedTempDir::~ScopedTempDir() { DeleteRecursively(path_); }

ScopedEnvironment::~ScopedEnvironment() {
  // A saved nullopt passes a null value, which removes the variable the first Set found absent.
  for (const auto& [name, value] : saved_)
    ::SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
}

bool ScopedEnvironment::Set(const wchar_t* name, const wchar_t* value) {
  // Only the first Set of a name records the old value. For example, with X unset, Set(X, "1")
  // then Set(X, "2") saves nullopt once, and the destructor removes X.
  if (!saved_.contains(name)) {
    // 32767 characters is the largest value Windows allows for a variable; a length at or above
    // the buffer size means it did not fit and counts as absent.
    std::vector<wchar_t> buffer(32767);
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length = ::GetEnvironmentVariableW(
        name, buffer.data(), static_cast<DWORD>(buffer.size()));
    // An empty variable gives 0 as well, but leaves no error.
    const bool present = length < buffer.size() &&
                         (length || ::GetLastError() != ERROR_ENVVAR_NOT_FOUND);
    saved_[name] =
        present
            ? std::optional<std::wstring>(std::wstring(buffer.data(), length))
            : std::nullopt;
  }
  // The old value stays saved even when this set fails, so the destructor still restores it.
  return ::SetEnvironmentVariableW(name, value) != 0;
}

bool SetRegistryString(HKEY root, const std::wstring& subkey,
                       const wchar_t* name, DWORD type,
                       const std::wstring& text) {
  base::win::RegKey key;
  // The short-circuit skips the write when the key cannot be opened or created with set-value
  // access.
  return key.Create(root, subkey.c_str(), KEY_SET_VALUE) == ERROR_SUCCESS &&
         key.WriteValue(name, text, type) == ERROR_SUCCESS;
}

ScopedRegistryKey::ScopedRegistryKey(HKEY root, const std::wstring& parent)
    : root_(root), parent_(parent) {
  static LONG counter = 0;
  // For example parent\1234_5678901_1; the counter is shared by all instances of the process, like
  // ScopedTempDir's.
  subkey_ = parent + L"\\" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
            std::to_wstring(::GetTickCount64()) + L"_" +
            std::to_wstring(::InterlockedIncrement(&counter));
}

ScopedRegistryKey::~ScopedRegistryKey() {
  ::RegDeleteTreeW(root_, subkey_.c_str());
  // Only while no other test has a key below it: RegDeleteKeyW leaves a key
  // with subkeys alone.
  ::RegDeleteKeyW(root_, parent_.c_str());
}

bool DeleteRecursively(const base::FilePath& path) {
  const DWORD attributes = ::GetFileAttributesW(path.value().c_str());
  // A path that does not exist counts as already deleted.
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ::SetFileAttributesW(path.value().c_str(), FILE_ATTRIBUTE_NORMAL);
    return ::DeleteFileW(path.value().c_str()) != 0;
  }
  WIN32_FIND_DATAW data;
  const base::win::ScopedFindHandle find(
      ::FindFirstFileW(path.Append(L"*").value().c_str(), &data));
  if (find.is_valid()) {
    do {
      const std::wstring name = data.cFileName;
      // Results for children are not checked; anything left makes RemoveDirectoryW fail, and that
      // result is returned.
      if (name != L"." && name != L"..") DeleteRecursively(path.Append(name));
    } while (::FindNextFileW(find.get(), &data));
  }
  return ::RemoveDirectoryW(path.value().c_str()) != 0;
}

bool ReadFileToString(const base::FilePath& path, std::string* contents) {
  const base::win::ScopedHandle file(
      ::CreateFileW(path.value().c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file.is_valid()) return false;
  // Cleared only once the file is open, so a failed open leaves contents untouched.
  contents->clear();
  char buffer[65536];
  DWORD read = 0;
  // Stops on a zero-byte read, which is end of file, or when ReadFile fails.
  while (::ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr) &&
         read > 0)
    contents->append(buffer, read);
  return true;
}

bool WriteStringToFile(const base::FilePath& path,
                       const std::string& contents) {
  const base::win::ScopedHandle file(::CreateFileW(path.value().c_str(),
                                                   GENERIC_WRITE, 0, nullptr,
                                                   CREATE_ALWAYS, 0, nullptr));
  if (!file.is_valid()) return false;
  DWORD written = 0;
  // One WriteFile call with the size cast to DWORD; success needs every byte written.
  return ::WriteFile(file.get(), contents.data(),
                     static_cast<DWORD>(contents.size()), &written, nullptr) &&
         written == contents.size();
}

bool WriteSparseFile(const base::FilePath& path, const std::string& head,
                     uint64_t size, const std::string& tail) {
  // Head and tail must fit without overlapping: head 3 bytes and tail 2 bytes need a size of at
  // least 5, and exactly 5 puts the tail right after the head.
  if (head.size() + tail.size() > size) return false;
  base::win::ScopedHandle file(::CreateFileW(path.value().c_str(),
                                             GENERIC_WRITE, 0, nullptr,
                                             CREATE_ALWAYS, 0, nullptr));
  if (!file.is_valid()) return false;
  // Writing behind a gap leaves the gap unallocated on the host.
  const auto write_at = [&](uint64_t offset, const std::string& bytes) {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    DWORD written = 0;
    return ::SetFilePointerEx(file.get(), position, nullptr, FILE_BEGIN) &&
           ::WriteFile(file.get(), bytes.data(),
                       static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
  };
  // The tail goes at size minus its length: size 4294967296 with tail "END" writes it at
  // 4294967293.
  if (!write_at(0, head) || !write_at(size - tail.size(), tail)) return false;
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  // Needed when tail is empty: a zero-byte write does not extend the file. For example, head "ab"
  // with size 100 ends at 2 bytes until SetEndOfFile makes it 100.
  return ::SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) &&
         ::SetEndOfFile(file.get());
}

bool CopyFileTo(const base::FilePath& from, const base::FilePath& to) {
  // FALSE lets the copy overwrite an existing target.
  return ::CopyFileW(from.value().c_str(), to.value().c_str(), FALSE) != 0;
}

bool CreateDirectories(const base::FilePath& path) {
  // Any existing path counts, whether it is a file or a folder.
  if (::GetFileAttributesW(path.value().c_str()) != INVALID_FILE_ATTRIBUTES)
    return true;
  const base::FilePath parent = path.DirName();
  // Parents are made first. DirName of a root returns the root itself, which ends the recursion.
  if (!(parent == path) && !CreateDirectories(parent)) return false;
  // ERROR_ALREADY_EXISTS is accepted because another process may make the folder between the check
  // and the create.
  return ::CreateDirectoryW(path.value().c_str(), nullptr) ||
         ::GetLastError() == ERROR_ALREADY_EXISTS;
}

namespace {

using ToUnixFunction = char*(__cdecl*)(const wchar_t*);
using ToDosFunction = wchar_t*(__cdecl*)(const char*);

template <typename Function>
Function WineFunction(const char* name) {
  // GetProcAddress gives null when kernel32 has no such export. The cast passes through void* to
  // reach the function pointer type.
  return reinterpret_cast<Function>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), name)));
}

}  // namespace

std::string UnixPathOf(const base::FilePath& path) {
  const auto convert = WineFunction<ToUnixFunction>("wine_get_unix_file_name");
  // Wine hands the path out on the process heap.
  const base::win::ScopedProcessHeap<char*> unix_path(
      convert ? convert(path.value().c_str()) : nullptr);
  // A missing conversion function or a failed conversion gives an empty string.
  return unix_path.is_valid() ? std::string(unix_path.get()) : std::string();
}

std::wstring DosPathOf(const std::string& unix_path) {
  const auto convert = WineFunction<ToDosFunction>("wine_get_dos_file_name");
  const base::win::ScopedProcessHeap<wchar_t*> dos_path(
      convert ? convert(unix_path.c_str()) : nullptr);
  return dos_path.is_valid() ? std::wstring(dos_path.get()) : std::wstring();
}

bool CreateHostSymlink(const base::FilePath& link, const std::string& target,
                       std::string* error) {
  const std::string unix_link = UnixPathOf(link);
  // The Windows path of the host's ln, so that Wine can start it as a host program.
  const std::wstring ln = DosPathOf("/bin/ln");
  if (unix_link.empty() || ln.empty()) {
    *error = "no Wine path conversion";
    return false;
  }
  // Builds ln -s "target" "link", with each part quoted for the host command line.
  const std::wstring command = L"\"" + ln + L"\" -s \"" +
                               base::UTF8ToWide(target) + L"\" \"" +
                               base::UTF8ToWide(unix_link) + L"\"";
  // StartHostProgram gives no handle to wait on, so the wait below polls for the link to appear.
  if (!StartHostProgram(command, error)) return false;
  // The link itself says when ln is done.
  if (!WaitFor([&link] {
        return ::GetFileAttributesW(link.value().c_str()) !=
               INVALID_FILE_ATTRIBUTES;
      })) {
    *error = "no link " + base::WideToUTF8(link.value()) + " to " + target +
             " after 10 s";
    return false;
  }
  return true;
}

std::wstring GetEnv(const wchar_t* name) {
  wchar_t buffer[32767];
  const DWORD len = ::GetEnvironmentVariableW(name, buffer, ARRAYSIZE(buffer));
  // Unset and empty both give 0; a length at or above the buffer size means the value did not fit.
  // All three give an empty string.
  return len && len < ARRAYSIZE(buffer) ? std::wstring(buffer, len) : L"";
}

ScopedJob::ScopedJob() : job_(::CreateJobObjectW(nullptr, nullptr)) {
  if (!job_.is_valid()) {
    error_ = "CreateJobObjectW failed: " + std::to_string(::GetLastError());
    return;
  }
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  // With kill-on-close, closing the last handle to the job ends every process in it. The defaulted
  // destructor relies on this to end whatever still runs.
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!::SetInformationJobObject(job_.get(), JobObjectExtendedLimitInformation,
                                 &limits, sizeof(limits))) {
    error_ =
        "SetInformationJobObject failed: " + std::to_string(::GetLastError());
    // Resetting makes ok() false, so StartProcess refuses to start with this job and reports
    // error_.
    job_.reset();
  }
}

ScopedJob::~ScopedJob() = default;

bool ScopedJob::Adopt(HANDLE process, const std::wstring& command_line) {
  if (!::AssignProcessToJobObject(job_.get(), process)) {
    const DWORD error = ::GetLastError();
    error_ = "AssignProcessToJobObject failed: " + std::to_string(error);
    ::TerminateProcess(process, 1);
    ::SetLastError(error);
    return false;
  }
  command_line_ = command_line;
  return true;
}

namespace {

// The one CreateProcess call of the test support. ERROR_SUCCESS, or the
// Windows error of the step that failed.
DWORD CreateProcessWith(const ProcessOptions& options,
                        PROCESS_INFORMATION* info) {
  // Set in this process for the start only: a child copies the environment
  // when it is made.
  ScopedEnvironment environment;
  for (const auto& [name, value] : options.environment) {
    // Each change is made in this process and undone when environment goes out of scope, early
    // error returns included.
    if (!environment.Set(name.c_str(), value ? value->c_str() : nullptr))
      return ::GetLastError();
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  // Inheritable copies, so that the caller's handles need not be.
  base::win::ScopedHandle inherited[3];
  const HANDLE given[3] = {options.stdin_handle, options.stdout_handle,
                           options.stderr_handle};
  HANDLE* const slots[3] = {&startup.hStdInput, &startup.hStdOutput,
                            &startup.hStdError};
  const bool standard_handles = given[0] || given[1] || given[2];
  // When any handle is given, slots not given stay null, and bInheritHandles is TRUE below.
  if (standard_handles) startup.dwFlags |= STARTF_USESTDHANDLES;
  for (int i = 0; i < 3; ++i) {
    if (!given[i]) continue;
    // Also this process's pseudo handle: a failed CreateFileW passed on.
    CHECK(given[i] != INVALID_HANDLE_VALUE);
    HANDLE copy = nullptr;
    // An inheritable copy with the same access. inherited closes this process's copy on return,
    // after the child has its own.
    if (!::DuplicateHandle(::GetCurrentProcess(), given[i],
                           ::GetCurrentProcess(), &copy, 0, TRUE,
                           DUPLICATE_SAME_ACCESS)) {
      return ::GetLastError();
    }
    inherited[i].reset(copy);
    *slots[i] = copy;
  }
  SECURITY_ATTRIBUTES security = {sizeof(security), options.process_security,
                                  FALSE};
  SECURITY_ATTRIBUTES* const process_attributes =
      options.process_security ? &security : nullptr;
  DWORD flags = options.creation_flags;
  // Suspended so that StartProcess can place the child in the job before it runs its first
  // instruction.
  if (options.job) flags |= CREATE_SUSPENDED;
  if (options.debug_events) flags |= DEBUG_ONLY_THIS_PROCESS;
  // CreateProcessW may write into the command line.
  std::vector<wchar_t> text(options.command_line.begin(),
                            options.command_line.end());
  // CreateProcessW needs a writable, null-terminated buffer, not the caller's string.
  text.push_back(L'\0');
  const wchar_t* const application =
      options.program.empty() ? nullptr : options.program.value().c_str();
  const wchar_t* const directory = options.working_dir.empty()
                                       ? nullptr
                                       : options.working_dir.value().c_str();
  // standard_handles doubles as bInheritHandles, so without standard handles the child inherits
  // nothing.
  const BOOL created =
      options.token
          ? ::CreateProcessAsUserW(options.token, application, text.data(),
                                   process_attributes, nullptr,
                                   standard_handles, flags, nullptr, directory,
                                   &startup, info)
          : ::CreateProcessW(application, text.data(), process_attributes,
                             nullptr, standard_handles, flags, nullptr,
                             directory, &startup, info);
  return created ? ERROR_SUCCESS : ::GetLastError();
}

}  // namespace

base::Process StartProcess(const ProcessOptions& options, std::string* error,
                           DWORD* thread_id) {
  std::string ignored;
  if (!error) error = &ignored;
  // A job that failed to be created stops the start before any process exists.
  if (options.job && !options.job->ok()) {
    *error = options.job->error();
    ::SetLastError(ERROR_INVALID_HANDLE);
    return base::Process();
  }
  PROCESS_INFORMATION info = {};
  const DWORD failure = CreateProcessWith(options, &info);
  if (failure != ERROR_SUCCESS) {
    *error = "cannot start " + base::WideToUTF8(options.command_line) + ": " +
             std::to_string(failure);
    // StartProcess is a friend, so the failure is also recorded as the job's error.
    if (options.job) options.job->error_ = *error;
    ::SetLastError(failure);
    return base::Process();
  }
  base::Process process(info.hProcess);
  // The thread handle is kept only to resume the child, and is closed on return.
  const base::win::ScopedHandle thread(info.hThread);
  if (thread_id) *thread_id = info.dwThreadId;
  if (options.job) {
    if (!options.job->Adopt(process.Handle(), options.command_line)) {
      *error = options.job->error();
      // Adopt has already ended the process; the returned Process is invalid.
      return base::Process();
    }
    ::ResumeThread(thread.get());
  }
  return process;
}

ProcessResult RunProcess(const ProcessOptions& options) {
  ProcessResult result;
  // A tree is waited for through a job: the caller's, or one of its own.
  std::optional<ScopedJob> own_job;
  ProcessOptions start = options;
  // The job lives in the optional until return, so its destructor ends anything of the tree still
  // running.
  if (options.wait_for_tree && !start.job) start.job = &own_job.emplace();
  ScopedJob* const job = start.job;
  const base::Process process = StartProcess(start, &result.error);
  if (!process.IsValid()) {
    // Read at once, before any other call can change the last error.
    result.start_error = ::GetLastError();
    return result;
  }
  result.started = true;
  // Called once the child runs and before any wait, for example to hand its id to a test.
  if (options.started) options.started(::GetProcessId(process.Handle()));
  const std::string what = base::WideToUTF8(options.command_line);
  const std::string limit = std::to_string(options.timeout_ms) + " ms";
  bool ended = true;
  // A debuggee is run through the debug loop first. The single-process wait is skipped for a tree,
  // which is waited for through the job instead. Each stage gets its own timeout_ms.
  if (options.debug_events) {
    ended = DebugUntilEnd(process.Handle(), options.timeout_ms,
                          *options.debug_events) != DebugEnd::kTimedOut;
    if (!ended) result.error = what + " was still debugged after " + limit;
  }
  if (ended && !options.wait_for_tree) {
    ended = ::WaitForSingleObject(process.Handle(), options.timeout_ms) ==
            WAIT_OBJECT_0;
    if (!ended) result.error = what + " still ran after " + limit;
  }
  if (ended && options.wait_for_tree &&
      !job->WaitUntilEmpty(options.timeout_ms)) {
    ended = false;
    result.error = "the tree of " + what + " did not end: " + job->error();
  }
  if (!ended) {
    result.timed_out = true;
    // With a job the whole tree is ended; otherwise only the child.
    if (job) {
      job->Terminate();
    } else {
      ::TerminateProcess(process.Handle(), 1);
    }
    // Only for the exit code; an ended process is gone at once.
    ::WaitForSingleObject(process.Handle(), 5000);
  }
  ::GetExitCodeProcess(process.Handle(), &result.exit_code);
  return result;
}

base::win::ScopedHandle CreateOutputFile(const base::FilePath& path) {
  // Shares read and write so the test can read the file while the child writes to it. The handle
  // is not inheritable, but CreateProcessWith makes an inheritable copy.
  return base::win::ScopedHandle(::CreateFileW(
      path.value().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
      nullptr, CREATE_ALWAYS, 0, nullptr));
}

bool StartHostProgram(const std::wstring& command_line, std::string* error) {
  PROCESS_INFORMATION info = {};
  // No standard handles, job or token: a plain start with the command line alone.
  const DWORD failure =
      CreateProcessWith({.command_line = command_line}, &info);
  if (failure != ERROR_SUCCESS) {
    *error = "cannot start " + base::WideToUTF8(command_line) + ": " +
             std::to_string(failure);
    return false;
  }
  // The handles Wine hands back for a host program are no real ones
  // (closing them fails with ERROR_INVALID_HANDLE): nothing to own.
  return true;
}

bool ScopedJob::WaitForExit(const base::Process& process, DWORD* exit_code,
                            DWORD timeout_ms) {
  *exit_code = 0;
  // exit_code is already 0 here, so an invalid process leaves 0.
  if (!process.IsValid()) return false;
  if (::WaitForSingleObject(process.Handle(), timeout_ms) != WAIT_OBJECT_0) {
    error_ = base::WideToUTF8(command_line_) + " still ran after " +
             std::to_string(timeout_ms) + " ms";
    // Ends every process of the job, not only the one waited for.
    Terminate();
    // Only for the exit code; an ended process is gone at once.
    ::WaitForSingleObject(process.Handle(), 5000);
    ::GetExitCodeProcess(process.Handle(), exit_code);
    return false;
  }
  return ::GetExitCodeProcess(process.Handle(), exit_code) != 0;
}

void ScopedJob::Terminate() {
  // Does nothing when the job was never created.
  if (job_.is_valid()) ::TerminateJobObject(job_.get(), 1);
}

std::vector<std::pair<DWORD, std::wstring>> ScopedJob::Processes() const {
  // Wine's list of a job's process ids can leave out a running member while
  // it still lists one that is ending, so membership is asked of each
  // running process instead.
  std::vector<std::pair<DWORD, std::wstring>> processes;
  const base::win::ScopedHandle snapshot(
      ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  // A failed snapshot gives an empty list.
  if (!snapshot.is_valid()) return processes;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
       more = ::Process32NextW(snapshot.get(), &entry)) {
    // Wine's IsProcessInJob asks for more than limited query rights.
    const base::win::ScopedHandle process(
        ::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, entry.th32ProcessID));
    BOOL in_job = FALSE;
    // Processes that cannot be opened with these rights are skipped, since membership cannot be
    // asked of them.
    if (process.is_valid() &&
        ::IsProcessInJob(process.get(), job_.get(), &in_job) && in_job) {
      processes.emplace_back(entry.th32ProcessID, entry.szExeFile);
    }
  }
  return processes;
}

bool ScopedJob::WaitUntilEmpty(DWORD timeout_ms,
                               const std::vector<std::wstring>& not_awaited) {
  if (!job_.is_valid()) return false;
  const auto awaited = [&not_awaited](const std::wstring& name) {
    return std::find(not_awaited.begin(), not_awaited.end(), name) ==
           not_awaited.end();
  };
  const bool ended = WaitFor(
      [&] {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
        if (!::QueryInformationJobObject(
                job_.get(), JobObjectBasicAccountingInformation, &accounting,
                sizeof(accounting), nullptr)) {
          return false;
        }
        // An empty job ends the wait whatever not_awaited holds.
        if (accounting.ActiveProcesses == 0) return true;
        // With no exclusions, any active process keeps the wait going.
        if (not_awaited.empty()) return false;
        // Done only when every process the job counts is seen running and
        // is one not awaited: a member just made or still ending, which the
        // process list may not show yet or any more, keeps the wait going.
        DWORD not_awaited_running = 0;
        for (const auto& [pid, name] : Processes()) {
          if (awaited(name)) return false;
          ++not_awaited_running;
        }
        // For example, the job counts 2 and the list shows only one process, which is not awaited:
        // 1 differs from 2, so the wait goes on.
        return not_awaited_running == accounting.ActiveProcesses;
      },
      timeout_ms);
  if (ended) return true;
  // The list is taken again now, so it names what runs at the report, possibly nothing if the last
  // processes have just ended.
  error_ = "processes of the job still ran after " +
           std::to_string(timeout_ms) + " ms:";
  for (const auto& [pid, name] : Processes()) {
    error_ += ' ';
    error_ += base::WideToUTF8(name);
    error_ += " (" + std::to_string(pid) + ")";
  }
  return false;
}

}  // namespace testing_util
