#ifndef TESTS_CRASH_REPORT_H_
#define TESTS_CRASH_REPORT_H_

#include <map>
#include <string>

#include "base/files/file_path.h"

namespace crash_tests {

// The "key=value" lines the reporter double (zq_crash_reporter.exe) wrote
// into dir; empty when it never ran there.
std::map<std::string, std::string> ReportIn(const base::FilePath& dir);

// text as UTF-8 inside a JSON string of a launcher tag: each backslash
// doubled (registry paths hold no other character JSON escapes).
std::string JsonEscaped(const std::wstring& text);

}  // namespace crash_tests

#endif  // TESTS_CRASH_REPORT_H_
