#include "base/json/json_file_value_serializer.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <string_view>

#include "base/files/file_util.h"
#include "base/json/json_reader.h"
#include "base/json/json_string_value_serializer.h"
#include "base/win/scoped_handle.h"

namespace base {

const char JSONFileValueDeserializer::kAccessDenied[] = "Access denied.";
const char JSONFileValueDeserializer::kCannotReadFile[] = "Can't read file.";
const char JSONFileValueDeserializer::kFileLocked[] = "File locked.";
const char JSONFileValueDeserializer::kNoSuchFile[] = "File doesn't exist.";

namespace {

// ReadFile takes a 32-bit count.
constexpr size_t kMaxReadChunk = size_t{1} << 30;

enum class ReadOutcome { kRead, kFailed, kTooLarge, kNoMemory };

// The whole file in one allocation of its size: a buffer grown step by step
// would ask, through its doubling, for up to twice the file, more than the
// allocator serves once the file passes 1 GiB. A file that shrinks meanwhile
// gives what is left; bytes added meanwhile are not read. kFailed sets
// *error to the failing call's error.
ReadOutcome ReadWholeFile(const FilePath& path, std::unique_ptr<char[]>* data,
                          size_t* size, DWORD* error) {
  win::ScopedHandle file(::CreateFileW(
      path.value().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER file_size = {};
  if (!file.is_valid() || !::GetFileSizeEx(file.get(), &file_size)) {
    *error = ::GetLastError();
    return ReadOutcome::kFailed;
  }
  // The parser refuses anything larger; no need to read it into memory.
  if (static_cast<uint64_t>(file_size.QuadPart) > JSONReader::kMaxInputSize)
    return ReadOutcome::kTooLarge;
  const size_t length = static_cast<size_t>(file_size.QuadPart);
  data->reset(new (std::nothrow) char[length]);
  if (!*data) return ReadOutcome::kNoMemory;
  size_t total = 0;
  while (total < length) {
    DWORD read = 0;
    const DWORD chunk =
        static_cast<DWORD>(std::min(length - total, kMaxReadChunk));
    if (!::ReadFile(file.get(), data->get() + total, chunk, &read, nullptr)) {
      *error = ::GetLastError();
      data->reset();
      return ReadOutcome::kFailed;
    }
    if (read == 0) break;
    total += read;
  }
  *size = total;
  return ReadOutcome::kRead;
}

}  // namespace

JSONFileValueDeserializer::JSONFileValueDeserializer(
    const FilePath& json_file_path, int options)
    : json_file_path_(json_file_path), options_(options) {}

int JSONFileValueDeserializer::ReadFileToString(std::unique_ptr<char[]>* data,
                                                size_t* size) {
  DWORD error = ERROR_SUCCESS;
  switch (ReadWholeFile(json_file_path_, data, size, &error)) {
    case ReadOutcome::kRead:
      return 0;
    case ReadOutcome::kTooLarge:
      return kReadTooLarge;
    case ReadOutcome::kNoMemory:
      // Not the parser's "too large": the file is within its limit.
      return JSON_CANNOT_READ_FILE;
    case ReadOutcome::kFailed:
      break;
  }
  if (error == ERROR_ACCESS_DENIED) return JSON_ACCESS_DENIED;
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
    return JSON_FILE_LOCKED;
  if (!PathExists(json_file_path_)) return JSON_NO_SUCH_FILE;
  return JSON_CANNOT_READ_FILE;
}

std::unique_ptr<Value> JSONFileValueDeserializer::Deserialize(
    int* error_code, std::string* error_message) {
  std::unique_ptr<char[]> contents;
  size_t size = 0;
  const int read_error = ReadFileToString(&contents, &size);
  if (read_error != 0) {
    int code = read_error;
    std::string message;
    switch (read_error) {
      case JSON_ACCESS_DENIED:
        message = kAccessDenied;
        break;
      case JSON_FILE_LOCKED:
        message = kFileLocked;
        break;
      case JSON_NO_SUCH_FILE:
        message = kNoSuchFile;
        break;
      case JSON_CANNOT_READ_FILE:
        message = kCannotReadFile;
        break;
      default:
        // Too large: the parser's own answer, without reading it all.
        code = kJSONParseErrorCode;
        message =
            JSONReader::FormatErrorMessage(1, 1, JSONReader::kInputTooLarge);
        break;
    }
    if (error_code) *error_code = code;
    if (error_message) *error_message = message;
    return nullptr;
  }
  JSONStringValueDeserializer deserializer(
      std::string_view(contents.get(), size), options_);
  return deserializer.Deserialize(error_code, error_message);
}

}  // namespace base
