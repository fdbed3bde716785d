#ifndef BASE_JSON_JSON_FILE_VALUE_SERIALIZER_H_
#define BASE_JSON_JSON_FILE_VALUE_SERIALIZER_H_

#include <memory>
#include <string>

#include "base/files/file_path.h"
#include "base/values.h"

namespace base {

// Reads a whole JSON file and parses it.
class JSONFileValueDeserializer {
 public:
  // Codes for a file that cannot be read; a parse failure gives 1.
  enum ReadError {
    JSON_ACCESS_DENIED = 1000,
    JSON_CANNOT_READ_FILE = 1001,
    JSON_FILE_LOCKED = 1002,
    JSON_NO_SUCH_FILE = 1003,
  };
  static const char kAccessDenied[];
  static const char kCannotReadFile[];
  static const char kFileLocked[];
  static const char kNoSuchFile[];

  // options: JSONParserOptions bits.
  JSONFileValueDeserializer(const FilePath& json_file_path, int options = 0);
  JSONFileValueDeserializer(const JSONFileValueDeserializer&) = delete;
  JSONFileValueDeserializer& operator=(const JSONFileValueDeserializer&) =
      delete;

  // The parsed value, or null with a code and message: 1000 to 1003 when the
  // file cannot be read, 1 with "Line: %i, column: %i, %s" when it is not
  // JSON. Either pointer may be null.
  std::unique_ptr<Value> Deserialize(int* error_code,
                                     std::string* error_message);

 private:
  // Not one of the reported codes: the file is beyond what the parser takes.
  static constexpr int kReadTooLarge = -1;
  // 0 with the whole file in *data and its length in *size, one of
  // ReadError (JSON_CANNOT_READ_FILE also when the memory for the file cannot
  // be had), or kReadTooLarge.
  int ReadFileToString(std::unique_ptr<char[]>* data, size_t* size);

  FilePath json_file_path_;
  int options_;
};

}  // namespace base

#endif  // BASE_JSON_JSON_FILE_VALUE_SERIALIZER_H_
