#ifndef TESTING_HOSTS_ELEVATION_CLIENT_HOST_RUNNER_H_
#define TESTING_HOSTS_ELEVATION_CLIENT_HOST_RUNNER_H_

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "base/files/file_path.h"

namespace elevation_test {

// What elevation_client_host wrote: its "key=value" lines and, apart, the
// lines it logged ("<file>: <message>").
struct HostOutput {
  bool ran = false;
  DWORD exit_code = 0;
  std::map<std::string, std::string> values;
  std::vector<std::string> log;

  std::string Get(const std::string& key) const {
    const auto it = values.find(key);
    return it == values.end() ? "<missing>" : it->second;
  }
  // The logged messages of one source file, e.g. "pe_tag_helper.cc".
  std::vector<std::string> LogOf(const std::string& file) const;
};

// Runs host (a copy of elevation_client_host.exe) with args, writing to
// a fresh file in dir; elevated = false starts it with the linked,
// non-elevated token of this process.
HostOutput RunHost(const base::FilePath& host, const std::wstring& args,
                   const base::FilePath& dir, bool elevated);

// Parses "key=value" lines; a repeated key keeps its first value.
std::map<std::string, std::string> ParseRecord(const std::string& text);

}  // namespace elevation_test

#endif  // TESTING_HOSTS_ELEVATION_CLIENT_HOST_RUNNER_H_
