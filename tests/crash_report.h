#ifndef TESTS_CRASH_REPORT_H_
#define TESTS_CRASH_REPORT_H_

#include <map>
#include <string>

#include "base/files/file_path.h"

namespace crash_tests {

// The "key=value" lines the reporter double (zq_crash_reporter.exe) wrote
// into dir; empty when it never ran there.
std::map<std::string, std::string> ReportIn(const base::FilePath& dir);

}  // namespace crash_tests

#endif  // TESTS_CRASH_REPORT_H_
