#include "tests/crash_report.h"

#include <sstream>

#include "base/strings/utf_string_conversions.h"
#include "testing/helpers/test_util.h"

namespace crash_tests {

std::map<std::string, std::string> ReportIn(const base::FilePath& dir) {
  std::map<std::string, std::string> values;
  std::string text;
  if (!testing_util::ReadFileToString(
          dir.Append(L"zq_crash_reporter.exe.record"), &text)) {
    return values;
  }
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos)
      values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

std::string JsonEscaped(const std::wstring& text) {
  std::string escaped;
  for (const char c : base::WideToUTF8(text)) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace crash_tests
