/*
 * Runs elevation_client_host as a child process and turns its output file into a HostOutput.
 * RunHost inserts a fresh output path after the mode word and starts the host either elevated or
 * with the non-elevated linked token. It then reads the file twice: ParseRecord builds the
 * key/value map, and a second pass keeps each "log=" line without its prefix. LogOf later filters
 * those log lines by source file name.
 */
#include "testing/hosts/elevation_client_host_runner.h"

#include <vector>

#include "testing/doubles/elevation_test_support.h"
#include "testing/helpers/test_util.h"

namespace elevation_test {

std::vector<std::string> HostOutput::LogOf(const std::string& file) const {
  std::vector<std::string> messages;
  const std::string prefix = file + ": ";
  for (const std::string& line : log) {
    if (line.compare(0, prefix.size(), prefix) == 0) {
      messages.push_back(line.substr(prefix.size()));
    }
  }
  return messages;
}

// Splits each line at its first '=', so a value may itself contain '='. Lines with no '=' are
// skipped. "log=" lines also land here, under the key "log". A trailing '\r' stays in the value.
std::map<std::string, std::string> ParseRecord(const std::string& text) {
  std::map<std::string, std::string> values;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const size_t equals = line.find('=');
    if (equals != std::string::npos) {
      values.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    start = end + 1;
  }
  return values;
}

HostOutput RunHost(const base::FilePath& host, const std::wstring& args,
                   const base::FilePath& dir, bool elevated) {
  // The atomic increment gives each call in this process its own file, host_out_1.txt,
  // host_out_2.txt and so on.
  static LONG counter = 0;
  const base::FilePath out =
      dir.Append(L"host_out_" +
                 std::to_wstring(::InterlockedIncrement(&counter)) + L".txt");
  // The mode comes first, the output file second; args start with the mode.
  const size_t mode_end = args.find(L' ');
  // For args "run --preset p.exe" this builds "\"<host>\" run \"<dir>\\host_out_N.txt\" --preset
  // p.exe". The tail keeps its leading space; when args has no space, all of args is the mode.
  const std::wstring full =
      L"\"" + host.value() + L"\" " + args.substr(0, mode_end) + L" \"" +
      out.value() + L"\"" +
      (mode_end == std::wstring::npos ? L"" : args.substr(mode_end));
  // Not elevated: with this process's linked token.
  const base::win::ScopedHandle token =
      elevated ? base::win::ScopedHandle() : testing_util::NotElevatedToken();
  HostOutput output;
  // Without a usable token, the host is not started and ran stays false.
  if (!elevated && !token.is_valid()) return output;
  const testing_util::ProcessResult result = testing_util::RunProcess(
      {.command_line = full, .working_dir = dir, .token = token.get()});
  // ran is true only when the process started and did not time out.
  output.ran = result.started && !result.timed_out;
  output.exit_code = result.exit_code;
  std::string text;
  testing_util::ReadFileToString(out, &text);
  output.values = ParseRecord(text);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // Keeps the text after "log="; its length is end - start - 4.
    if (text.compare(start, 4, "log=") == 0) {
      output.log.push_back(text.substr(start + 4, end - start - 4));
    }
    start = end + 1;
  }
  return output;
}

}  // namespace elevation_test
