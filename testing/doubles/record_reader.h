#ifndef TESTING_DOUBLES_RECORD_READER_H_
#define TESTING_DOUBLES_RECORD_READER_H_

#include <windows.h>

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/files/file_path.h"

namespace double_record {

// Where the double at program records what it was given: "<program>.record"
// (testing/doubles/double_record.h writes it).
base::FilePath RecordPathOf(const base::FilePath& program);

// How long a test waits for a double's record by default: the double runs
// in a process of its own and writes its record as it ends.
inline constexpr DWORD kRecordWaitMs = 10000;

// A double's record as the test side reads it, at one moment.
class Record {
 public:
  // The record of the double at program as it is now; exists() is false
  // when the double never wrote one.
  static Record Read(const base::FilePath& program);
  // The record at record_path, for a double told where to record (the
  // elevation service double).
  static Record ReadFile(const base::FilePath& record_path);
  // The record of the double at program once it holds at least count
  // complete lines, read again until timeout_ms have passed. When it never
  // does, fails the running test with the record's path and what it held,
  // and returns that.
  static Record WaitForLines(const base::FilePath& program, size_t count,
                             DWORD timeout_ms = kRecordWaitMs);
  // The same for count complete blocks (see Blocks()).
  static Record WaitForBlocks(const base::FilePath& program, size_t count,
                              DWORD timeout_ms = kRecordWaitMs);

  bool exists() const { return exists_; }
  // The text as the double wrote it.
  const std::string& text() const { return text_; }
  // The lines that are complete (ended by "\n", which is not kept): a line
  // still being written is not among them.
  const std::vector<std::string>& lines() const { return lines_; }
  // The value of the first complete line "key=value"; empty when there is
  // none.
  std::string ValueOf(std::string_view key) const;
  // The keys and values of all complete lines, the last value of a key
  // winning.
  std::map<std::string, std::string> Values() const;
  // The values of all complete lines with key, in their order.
  std::vector<std::string> ValuesOf(std::string_view key) const;
  // The keys and values of each block of lines that an empty line ends (one
  // per run of a double that records each run so, as the installer double
  // does); a block not yet ended is left out.
  std::vector<std::map<std::string, std::string>> Blocks() const;

 private:
  Record() = default;

  bool exists_ = false;
  std::string text_;
  std::vector<std::string> lines_;
};

}  // namespace double_record

#endif  // TESTING_DOUBLES_RECORD_READER_H_
