/*
 * Reads the key=value records that test doubles append to "<program>.record" and lets a test wait
 * on them. ReadFile loads the text once and cuts it into complete lines, and ValueOf, Values,
 * ValuesOf and Blocks all work on those lines through Split. WaitForLines and WaitForBlocks go
 * through WaitUntil, which reads the record afresh on each poll, so a test can wait for a double
 * in another process to finish writing.
 */
#include "testing/doubles/record_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "base/strings/utf_string_conversions.h"
#include "testing/helpers/test_util.h"

namespace double_record {
namespace {

// "key=value" split at its first "="; false for a line without one.
bool Split(const std::string& line, std::string* key, std::string* value) {
  // Only the first "=" splits: "cmd=a=b" gives key "cmd" and value "a=b", and a line starting with
  // "=" gives an empty key.
  const size_t equals = line.find('=');
  if (equals == std::string::npos) return false;
  *key = line.substr(0, equals);
  *value = line.substr(equals + 1);
  return true;
}

// Reads the record of program until done holds or timeout_ms pass; a record
// that never gets there fails the test, saying what was awaited (what) and
// what there was.
Record WaitUntil(const base::FilePath& program,
                 const std::function<bool(const Record&)>& done,
                 const std::string& what, DWORD timeout_ms) {
  Record record = Record::Read(program);
  if (!testing_util::WaitFor(
          [&] {
            // Each poll overwrites record, so after the wait it holds the last read; that read is
            // what the failure message shows and what is returned.
            record = Record::Read(program);
            return done(record);
          },
          timeout_ms)) {
    // ADD_FAILURE is not fatal, so the test goes on and the caller still gets the last record
    // read.
    ADD_FAILURE() << "awaited " << what << " in "
                  << base::WideToUTF8(RecordPathOf(program).value()) << " for "
                  << timeout_ms << " ms; "
                  << (record.exists() ? "it held:\n" + record.text()
                                      : std::string("there was none"));
  }
  return record;
}

}  // namespace

base::FilePath RecordPathOf(const base::FilePath& program) {
  return base::FilePath(program.value() + L".record");
}

Record Record::Read(const base::FilePath& program) {
  return ReadFile(RecordPathOf(program));
}

Record Record::ReadFile(const base::FilePath& record_path) {
  Record record;
  record.exists_ = testing_util::ReadFileToString(record_path, &record.text_);
  // Only text ended by "\n" becomes a line: for "a=1\nb=2" lines_ gets "a=1" alone. An empty line
  // between two "\n" is kept as "", which Blocks relies on.
  for (size_t start = 0, end;
       (end = record.text_.find('\n', start)) != std::string::npos;
       start = end + 1) {
    record.lines_.push_back(record.text_.substr(start, end - start));
  }
  return record;
}

Record Record::WaitForLines(const base::FilePath& program, size_t count,
                            DWORD timeout_ms) {
  return WaitUntil(
      program,
      [count](const Record& record) { return record.lines().size() >= count; },
      std::to_string(count) + " complete lines", timeout_ms);
}

Record Record::WaitForBlocks(const base::FilePath& program, size_t count,
                             DWORD timeout_ms) {
  return WaitUntil(
      program,
      [count](const Record& record) { return record.Blocks().size() >= count; },
      std::to_string(count) + " complete blocks", timeout_ms);
}

std::string Record::ValueOf(std::string_view key) const {
  const std::vector<std::string> values = ValuesOf(key);
  // A missing key and an empty value both give ""; ValuesOf tells them apart.
  return values.empty() ? std::string() : values.front();
}

std::map<std::string, std::string> Record::Values() const {
  std::map<std::string, std::string> values;
  std::string key, value;
  for (const std::string& line : lines_) {
    // Later lines overwrite earlier ones with the same key, and lines without "=" are skipped.
    if (Split(line, &key, &value)) values[key] = std::move(value);
  }
  return values;
}

std::vector<std::string> Record::ValuesOf(std::string_view key) const {
  std::vector<std::string> values;
  std::string line_key, value;
  for (const std::string& line : lines_) {
    if (Split(line, &line_key, &value) && line_key == key)
      values.push_back(std::move(value));
  }
  return values;
}

std::vector<std::map<std::string, std::string>> Record::Blocks() const {
  std::vector<std::map<std::string, std::string>> blocks;
  std::map<std::string, std::string> block;
  std::string key, value;
  for (const std::string& line : lines_) {
    // An empty line closes the current block even when it is empty, so "\n\n" gives two empty
    // blocks; lines after the last empty line form no block.
    if (line.empty()) {
      blocks.push_back(std::move(block));
      block.clear();
    } else if (Split(line, &key, &value)) {
      block[key] = std::move(value);
    }
  }
  return blocks;
}

}  // namespace double_record
