#ifndef TESTING_HELPERS_TEST_UTIL_H_
#define TESTING_HELPERS_TEST_UTIL_H_

#include <windows.h>

#include <cstdint>
#include <functional>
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
  // what still ran at the time-out.
  std::string error;
};

class ScopedJob;
struct DebugEvents;

// How a test starts a process, in the spirit of base::LaunchOptions: every
// start of the test support goes through StartProcess or RunProcess with
// these. Written with designated initialisers, e.g.
// RunProcess({.command_line = L"\"a.exe\" --x", .working_dir = dir}).
struct ProcessOptions {
  // The program, quoted by the caller, and its arguments.
  std::wstring command_line = {};
  // The child's working folder; empty: this process's.
  base::FilePath working_dir = {};
  // The file started (CreateProcessW's application name; a relative one
  // resolves against this process's working folder); empty: the command
  // line's first element.
  base::FilePath program = {};
  // Variables set for the child alone, or removed (no value); it inherits
  // the rest of this process's environment.
  std::map<std::wstring, std::optional<std::wstring>> environment = {};
  // The child's standard handles (the caller's own, inheritable or not).
  // When one is set the child gets all three (null: none) and inherits
  // them, with any inheritable handle of this process (the test support
  // makes none); else it inherits no handle.
  HANDLE stdin_handle = nullptr;
  HANDLE stdout_handle = nullptr;
  HANDLE stderr_handle = nullptr;
  // Started with this primary token when set (CreateProcessAsUserW), else
  // with this process's rights.
  HANDLE token = nullptr;
  // The job the child joins before its first instruction: it is made
  // suspended and only resumed once it belongs to the job, so none of its
  // children can start outside it.
  ScopedJob* job = nullptr;
  // The process object's security; null: the default.
  PSECURITY_DESCRIPTOR process_security = nullptr;
  // Added to the creation flags (DETACHED_PROCESS, say).
  DWORD creation_flags = 0;
  // Set: the child is a debuggee (DEBUG_ONLY_THIS_PROCESS) of this thread,
  // and RunProcess debugs it with these events (DebugUntilEnd) instead of
  // waiting.
  const DebugEvents* debug_events = nullptr;
  // RunProcess only: what it waits for, the child's end or, with
  // wait_for_tree, the end of every process of the job (job, or one of its
  // own when job is null), for checks that something did not happen, which
  // hold only once nothing that could still do it runs; for how long; and
  // what it calls once the child runs, before the wait (with its id).
  bool wait_for_tree = false;
  DWORD timeout_ms = 60000;
  std::function<void(DWORD pid)> started = {};
};

// Starts the process options describe and returns it without waiting.
// Invalid on failure, with GetLastError() telling why and *error (when
// given), and the job's error(), saying what failed; thread_id (when given)
// gets the id of its first thread.
base::Process StartProcess(const ProcessOptions& options,
                           std::string* error = nullptr,
                           DWORD* thread_id = nullptr);

// Starts the process options describe and waits for it (or its tree) for
// up to options.timeout_ms; returns its full exit code. What still runs
// then is ended (the job's processes, or the child), with timed_out set and
// error naming what ran.
ProcessResult RunProcess(const ProcessOptions& options);

// A file made anew for a child's output (its standard error, say), which
// the test can read while the child writes.
base::win::ScopedHandle CreateOutputFile(const base::FilePath& path);

// Starts a host (Linux) program through Wine, driven through files: Wine
// hands back no Windows handles for it, so nothing is owned or waited for.
// False, with the reason in error, when the start failed.
bool StartHostProgram(const std::wstring& command_line, std::string* error);

// A job object of the test's own: the processes it starts, and everything
// they start in turn, belong to it, so a test can wait for a whole process
// tree to end before it checks what did not happen. Whatever still runs
// when the object goes is ended. Processes join it through
// ProcessOptions::job.
class ScopedJob {
 public:
  ScopedJob();
  ~ScopedJob();
  ScopedJob(const ScopedJob&) = delete;
  ScopedJob& operator=(const ScopedJob&) = delete;

  bool ok() const { return job_.is_valid(); }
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
  friend base::Process StartProcess(const ProcessOptions& options,
                                    std::string* error, DWORD* thread_id);

  // Takes process, made suspended from command_line, into the job. False,
  // with error() set and process ended, when the system refused.
  bool Adopt(HANDLE process, const std::wstring& command_line);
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
