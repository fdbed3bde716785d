#include "testing/test_util.h"

#include <vector>

#include "base/path_service.h"
#include "base/win/scoped_handle.h"

namespace testing_util {

base::FilePath BinDir() {
  wchar_t buffer[MAX_PATH * 4];
  const DWORD len = ::GetModuleFileNameW(nullptr, buffer, ARRAYSIZE(buffer));
  return base::FilePath(std::wstring_view(buffer, len)).DirName();
}

base::FilePath BuiltLauncher() {
  return BinDir().Append(L"stovrel_launcher_quiet.exe");
}

ScopedTempDir::ScopedTempDir() {
  wchar_t temp[MAX_PATH];
  ::GetTempPathW(MAX_PATH, temp);
  static LONG counter = 0;
  for (;;) {
    wchar_t name[64];
    swprintf(name, 64, L"stovrel_test_%lu_%ld_%lu", ::GetCurrentProcessId(),
             ::InterlockedIncrement(&counter), ::GetTickCount());
    base::FilePath candidate = base::FilePath(temp).Append(name);
    if (::CreateDirectoryW(candidate.value().c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
  }
}

ScopedTempDir::~ScopedTempDir() { DeleteRecursively(path_); }

bool DeleteRecursively(const base::FilePath& path) {
  const DWORD attributes = ::GetFileAttributesW(path.value().c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ::SetFileAttributesW(path.value().c_str(), FILE_ATTRIBUTE_NORMAL);
    return ::DeleteFileW(path.value().c_str()) != 0;
  }
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileW(path.Append(L"*").value().c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      if (name != L"." && name != L"..") DeleteRecursively(path.Append(name));
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
  }
  return ::RemoveDirectoryW(path.value().c_str()) != 0;
}

bool ReadFileToString(const base::FilePath& path, std::string* contents) {
  HANDLE file = ::CreateFileW(path.value().c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  contents->clear();
  char buffer[65536];
  DWORD read = 0;
  while (::ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
    contents->append(buffer, read);
  ::CloseHandle(file);
  return true;
}

bool WriteStringToFile(const base::FilePath& path, const std::string& contents) {
  HANDLE file = ::CreateFileW(path.value().c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = ::WriteFile(file, contents.data(),
                              static_cast<DWORD>(contents.size()), &written,
                              nullptr);
  ::CloseHandle(file);
  return ok && written == contents.size();
}

bool WriteSparseFile(const base::FilePath& path, const std::string& head,
                     uint64_t size, const std::string& tail) {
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
  if (!write_at(0, head) || !write_at(size - tail.size(), tail)) return false;
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  return ::SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) &&
         ::SetEndOfFile(file.get());
}

bool CopyFileTo(const base::FilePath& from, const base::FilePath& to) {
  return ::CopyFileW(from.value().c_str(), to.value().c_str(), FALSE) != 0;
}

bool CreateDirectories(const base::FilePath& path) {
  if (::GetFileAttributesW(path.value().c_str()) != INVALID_FILE_ATTRIBUTES)
    return true;
  const base::FilePath parent = path.DirName();
  if (!(parent == path) && !CreateDirectories(parent)) return false;
  return ::CreateDirectoryW(path.value().c_str(), nullptr) ||
         ::GetLastError() == ERROR_ALREADY_EXISTS;
}

std::wstring GetEnv(const wchar_t* name) {
  wchar_t buffer[32767];
  const DWORD len = ::GetEnvironmentVariableW(name, buffer, ARRAYSIZE(buffer));
  return len && len < ARRAYSIZE(buffer) ? std::wstring(buffer, len) : L"";
}

ProcessResult RunProcess(const std::wstring& command_line,
                         const base::FilePath& working_dir, DWORD timeout_ms) {
  ProcessResult result;
  std::vector<wchar_t> text(command_line.begin(), command_line.end());
  text.push_back(L'\0');
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  if (!::CreateProcessW(nullptr, text.data(), nullptr, nullptr, FALSE, 0,
                        nullptr,
                        working_dir.empty() ? nullptr : working_dir.value().c_str(),
                        &startup, &info)) {
    result.start_error = ::GetLastError();
    return result;
  }
  result.started = true;
  ::CloseHandle(info.hThread);
  if (::WaitForSingleObject(info.hProcess, timeout_ms) != WAIT_OBJECT_0) {
    result.timed_out = true;
    ::TerminateProcess(info.hProcess, 1);
    ::WaitForSingleObject(info.hProcess, 5000);
  }
  ::GetExitCodeProcess(info.hProcess, &result.exit_code);
  ::CloseHandle(info.hProcess);
  return result;
}

}  // namespace testing_util
