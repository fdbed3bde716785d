#ifndef TESTING_HELPERS_TEST_UTIL_H_
#define TESTING_HELPERS_TEST_UTIL_H_

#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/files/file_path.h"
#include "base/process/process.h"
#include "base/win/scoped_handle.h"

namespace testing_util {

// The folder that holds the running test program and every built program.
base::FilePath BinDir();

// The launcher that tests copy into their installations: the quiet build,
// stovrel_launcher_quiet.exe, whose event hosts are 127.0.0.2, where nothing
// listens.
base::FilePath BuiltLauncher();

// A fresh folder under the temporary directory, removed with its contents.
// A folder that cannot be made ends the program with a message: every test
// after it would only fail in stranger ways.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  const base::FilePath& path() const { return path_; }

 private:
  base::FilePath path_;
};

// Changes to this process's environment (children started meanwhile
// inherit them), undone on destruction: each variable changed gets back the
// value it had before its first change, or is removed again when it had
// none.
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  // Sets name to value; a null value removes the variable. False when the
  // system refused.
  bool Set(const wchar_t* name, const wchar_t* value);

 private:
  std::map<std::wstring, std::optional<std::wstring>> saved_;
};

// Writes a text value (REG_SZ, REG_EXPAND_SZ) with its terminator under
// subkey of root, creating the key. False when the registry refused.
bool SetRegistryString(HKEY root, const std::wstring& subkey,
                       const wchar_t* name, DWORD type,
                       const std::wstring& text);

// A registry key of the test's own: a fresh name below parent under root,
// removed with everything below it on destruction, and parent with it when
// nothing else is below it.
class ScopedRegistryKey {
 public:
  ScopedRegistryKey(HKEY root, const std::wstring& parent);
  ~ScopedRegistryKey();
  ScopedRegistryKey(const ScopedRegistryKey&) = delete;
  ScopedRegistryKey& operator=(const ScopedRegistryKey&) = delete;

  // The key's path below root.
  const std::wstring& subkey() const { return subkey_; }
  // SetRegistryString on this key.
  bool SetString(const wchar_t* name, DWORD type, const std::wstring& text) {
    return SetRegistryString(root_, subkey_, name, type, text);
  }

 private:
  HKEY root_;
  std::wstring parent_;
  std::wstring subkey_;
};

bool DeleteRecursively(const base::FilePath& path);
bool ReadFileToString(const base::FilePath& path, std::string* contents);
bool WriteStringToFile(const base::FilePath& path, const std::string& contents);
// A file of size bytes: head at its start, tail at its end, zeros between
// them left as a hole, so that gigabytes cost neither time nor disk.
bool WriteSparseFile(const base::FilePath& path, const std::string& head,
                     uint64_t size, const std::string& tail);
bool CopyFileTo(const base::FilePath& from, const base::FilePath& to);
bool CreateDirectories(const base::FilePath& path);
// Wine's conversions between its paths and the host's: the host path of a
// Windows path, and the Windows path of a host path; empty when Wine cannot
// convert (or the program does not run under Wine).
std::string UnixPathOf(const base::FilePath& path);
std::wstring DosPathOf(const std::string& unix_path);

// Makes link a host symbolic link to the host path target (through the
// host's ln, which Wine starts without a Windows process handle) and waits
// until link resolves. False, with the reason in error, when it does not.
bool CreateHostSymlink(const base::FilePath& link, const std::string& target,
                       std::string* error);

// Text of an environment variable, empty when unset.
std::wstring GetEnv(const wchar_t* name);

struct ProcessResult {
  bool started = false;
  bool timed_out = false;
  DWORD exit_code = 0;
  DWORD start_error = 0;
  // What went wrong, for a test's failure message: the failed start, or
  // what still ran at the time-out. Set by RunProcessTree and RunListingDlls
  // only.
  std::string error;
};

// Runs command_line (program quoted by the caller), waits up to timeout_ms and
// returns the full exit code. A process still running at the timeout is
// ended.
ProcessResult RunProcess(const std::wstring& command_line,
                         const base::FilePath& working_dir = base::FilePath(),
                         DWORD timeout_ms = 60000);
// The same with the child's standard error written to error_file (made
// anew); its other standard handles are none.
ProcessResult RunProcessWithStandardError(const std::wstring& command_line,
                                          const base::FilePath& working_dir,
                                          const base::FilePath& error_file,
                                          DWORD timeout_ms = 60000);

// Runs command_line (program quoted by the caller) in a job of its own and
// waits until it and every process it started, directly or not, have ended:
// for checks that something did not happen, which hold only once nothing
// that could still do it runs. A tree that still runs after timeout_ms is
// ended, with timed_out set and error naming what still ran.
ProcessResult RunProcessTree(
    const std::wstring& command_line,
    const base::FilePath& working_dir = base::FilePath(),
    DWORD timeout_ms = 60000);

// Starts command_line (program quoted by the caller) in working_dir with
// token when it is not null, else with this process's rights, and with the
// creation flags. The thread handle goes to thread when it is not null.
// program, when given, is the file started (CreateProcessW's application
// name; a relative one resolves against this process's working folder),
// else the command line's first element. Invalid, with GetLastError()
// telling why, when the start failed.
base::Process StartProcess(const std::wstring& command_line,
                           const base::FilePath& working_dir, HANDLE token,
                           DWORD flags,
                           base::win::ScopedHandle* thread = nullptr,
                           const base::FilePath& program = base::FilePath());

// A job object of the test's own: the processes it starts, and everything
// they start in turn, belong to it, so a test can wait for a whole process
// tree to end before it checks what did not happen. Whatever still runs
// when the object goes is ended.
class ScopedJob {
 public:
  ScopedJob();
  ~ScopedJob();
  ScopedJob(const ScopedJob&) = delete;
  ScopedJob& operator=(const ScopedJob&) = delete;

  bool ok() const { return job_.is_valid(); }
  // Starts command_line (program quoted by the caller) in the job, with
  // token when it is not null, else with this process's rights. The process
  // is made suspended and only resumed once it belongs to the job, so none
  // of its children can start outside it. Invalid with error() set when a
  // step failed. flags are added to the creation flags (a debuggee's);
  // program: as for StartProcess.
  base::Process Start(const std::wstring& command_line,
                      const base::FilePath& working_dir = base::FilePath(),
                      HANDLE token = nullptr, DWORD flags = 0,
                      const base::FilePath& program = base::FilePath());
  // Waits up to timeout_ms for process, one the job started, to end and
  // stores its exit code. False when it still runs by then: error() names
  // the command line last started, and every process of the job is ended.
  bool WaitForExit(const base::Process& process, DWORD* exit_code,
                   DWORD timeout_ms = 60000);
  // Waits until no process of the job runs, but those named (file name
  // only) in not_awaited. False, with error() naming what still ran, when
  // that takes longer than timeout_ms.
  bool WaitUntilEmpty(DWORD timeout_ms = 60000,
                      const std::vector<std::wstring>& not_awaited = {});
  // Ends every process of the job now, rather than when the object goes.
  void Terminate();
  const std::string& error() const { return error_; }

 private:
  // Process id and file name of each process in the job.
  std::vector<std::pair<DWORD, std::wstring>> Processes() const;

  base::win::ScopedHandle job_;
  std::wstring command_line_;  // the last one started, for messages
  std::string error_;
};

// Polls until predicate() holds or timeout_ms passes.
template <typename Predicate>
bool WaitFor(Predicate predicate, DWORD timeout_ms = 10000) {
  const ULONGLONG deadline = ::GetTickCount64() + timeout_ms;
  while (!predicate()) {
    if (::GetTickCount64() > deadline) return false;
    ::Sleep(20);
  }
  return true;
}

}  // namespace testing_util

#endif  // TESTING_HELPERS_TEST_UTIL_H_
