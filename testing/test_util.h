#ifndef TESTING_TEST_UTIL_H_
#define TESTING_TEST_UTIL_H_

#include <windows.h>

#include <cstdint>
#include <string>

#include "base/files/file_path.h"

namespace testing_util {

// The folder that holds the running test program and every built program.
base::FilePath BinDir();

// The launcher that tests copy into their installations: the shipping one
// built with its event hosts on a loopback address where nothing listens.
base::FilePath BuiltLauncher();

// A fresh folder under the temporary directory, removed with its contents.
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

bool DeleteRecursively(const base::FilePath& path);
bool ReadFileToString(const base::FilePath& path, std::string* contents);
bool WriteStringToFile(const base::FilePath& path, const std::string& contents);
// A file of size bytes: head at its start, tail at its end, zeros between
// them left as a hole, so that gigabytes cost neither time nor disk.
bool WriteSparseFile(const base::FilePath& path, const std::string& head,
                     uint64_t size, const std::string& tail);
bool CopyFileTo(const base::FilePath& from, const base::FilePath& to);
bool CreateDirectories(const base::FilePath& path);
// Text of an environment variable, empty when unset.
std::wstring GetEnv(const wchar_t* name);

struct ProcessResult {
  bool started = false;
  bool timed_out = false;
  DWORD exit_code = 0;
  DWORD start_error = 0;
};

// Runs command_line (program quoted by the caller), waits up to timeout_ms and
// returns the full exit code. A process still running at the timeout is
// ended.
ProcessResult RunProcess(const std::wstring& command_line,
                         const base::FilePath& working_dir = base::FilePath(),
                         DWORD timeout_ms = 60000);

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

#endif  // TESTING_TEST_UTIL_H_
