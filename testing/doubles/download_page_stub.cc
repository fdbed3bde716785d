// Stands in for the download page: when the shell opens it, it appends its
// command line to "<own path>.record" as a line "cmd=".
#include <windows.h>

#include <string>

#include "base/strings/utf_string_conversions.h"
#include "testing/doubles/double_record.h"

int wmain() {
  const std::wstring own = double_record::OwnPath();
  if (own.empty()) return 1;
  return double_record::AppendToFile(
             own + L".record",
             "cmd=" + base::WideToUTF8(::GetCommandLineW()) + "\n")
             ? 0
             : 1;
}
