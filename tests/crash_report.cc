/*
 * Reads the values the reporter double recorded in a folder, and prepares wide text for embedding
 * in a JSON string.
 */
#include "tests/crash_report.h"

#include "base/strings/utf_string_conversions.h"
#include "testing/doubles/record_reader.h"

namespace crash_tests {

std::map<std::string, std::string> ReportIn(const base::FilePath& dir) {
  return double_record::Record::Read(dir.Append(L"zq_crash_reporter.exe"))
      .Values();
}

std::string JsonEscaped(const std::wstring& text) {
  std::string escaped;
  // UTF-8 bytes of multibyte characters are all 0x80 or above, so only real backslashes match.
  for (const char c : base::WideToUTF8(text)) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace crash_tests
