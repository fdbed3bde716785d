#include "base/json/json_file_value_serializer.h"

#include <windows.h>

#include <cstdint>
#include <limits>

#include "base/files/file_util.h"
#include "base/json/json_reader.h"
#include "base/json/json_string_value_serializer.h"

namespace base {

const char JSONFileValueDeserializer::kAccessDenied[] = "Access denied.";
const char JSONFileValueDeserializer::kCannotReadFile[] = "Can't read file.";
const char JSONFileValueDeserializer::kFileLocked[] = "File locked.";
const char JSONFileValueDeserializer::kNoSuchFile[] = "File doesn't exist.";

namespace {

// The parser refuses anything above this; no need to read it into memory.
constexpr uint64_t kMaxJsonSize = std::numeric_limits<int32_t>::max();

enum class ReadOutcome { kRead, kFailed, kTooLarge };

// kFailed leaves the system's last error as the failing call set it.
ReadOutcome ReadWholeFile(const FilePath& path, std::string* contents) {
  HANDLE file = ::CreateFileW(path.value().c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ReadOutcome::kFailed;
  LARGE_INTEGER size = {};
  if (::GetFileSizeEx(file, &size) &&
      static_cast<uint64_t>(size.QuadPart) > kMaxJsonSize) {
    ::CloseHandle(file);
    return ReadOutcome::kTooLarge;
  }
  contents->clear();
  char buffer[64 * 1024];
  bool ok = true;
  for (;;) {
    DWORD read = 0;
    if (!::ReadFile(file, buffer, sizeof(buffer), &read, nullptr)) {
      ok = false;
      break;
    }
    if (read == 0) break;
    if (contents->size() + read > kMaxJsonSize) {
      ::CloseHandle(file);
      return ReadOutcome::kTooLarge;
    }
    contents->append(buffer, read);
  }
  const DWORD error = ::GetLastError();
  ::CloseHandle(file);
  ::SetLastError(error);
  return ok ? ReadOutcome::kRead : ReadOutcome::kFailed;
}

}  // namespace

JSONFileValueDeserializer::JSONFileValueDeserializer(
    const FilePath& json_file_path, int options)
    : json_file_path_(json_file_path), options_(options) {}

int JSONFileValueDeserializer::ReadFileToString(std::string* contents) {
  const ReadOutcome outcome = ReadWholeFile(json_file_path_, contents);
  if (outcome == ReadOutcome::kRead) return 0;
  if (outcome == ReadOutcome::kTooLarge) return kReadTooLarge;
  const DWORD error = ::GetLastError();
  if (error == ERROR_ACCESS_DENIED) return JSON_ACCESS_DENIED;
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
    return JSON_FILE_LOCKED;
  if (!PathExists(json_file_path_)) return JSON_NO_SUCH_FILE;
  return JSON_CANNOT_READ_FILE;
}

std::unique_ptr<Value> JSONFileValueDeserializer::Deserialize(
    int* error_code, std::string* error_message) {
  std::string contents;
  const int read_error = ReadFileToString(&contents);
  if (read_error != 0) {
    int code = read_error;
    std::string message;
    switch (read_error) {
      case JSON_ACCESS_DENIED: message = kAccessDenied; break;
      case JSON_FILE_LOCKED: message = kFileLocked; break;
      case JSON_NO_SUCH_FILE: message = kNoSuchFile; break;
      case JSON_CANNOT_READ_FILE: message = kCannotReadFile; break;
      default:
        // Too large: the parser's own answer, without reading it all.
        code = kJSONParseErrorCode;
        message = JSONReader::FormatErrorMessage(1, 1,
                                                 JSONReader::kInputTooLarge);
        break;
    }
    if (error_code) *error_code = code;
    if (error_message) *error_message = message;
    return nullptr;
  }
  JSONStringValueDeserializer deserializer(contents, options_);
  return deserializer.Deserialize(error_code, error_message);
}

}  // namespace base
