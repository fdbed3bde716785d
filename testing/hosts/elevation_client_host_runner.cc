#include "testing/hosts/elevation_client_host_runner.h"

#include <vector>

#include "testing/doubles/elevation_test_support.h"
#include "testing/helpers/test_util.h"

namespace elevation_test {

namespace {

// Runs command_line without elevation and waits for it.
testing_util::ProcessResult RunNotElevated(const std::wstring& command_line,
                                           const base::FilePath& dir) {
  testing_util::ProcessResult result;
  const base::Process process =
      testing_util::StartNotElevated(command_line, dir);
  if (!process.IsValid()) return result;
  result.started = true;
  if (::WaitForSingleObject(process.Handle(), 60000) != WAIT_OBJECT_0) {
    result.timed_out = true;
    ::TerminateProcess(process.Handle(), 1);
  }
  ::GetExitCodeProcess(process.Handle(), &result.exit_code);
  return result;
}

}  // namespace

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
  static LONG counter = 0;
  const base::FilePath out =
      dir.Append(L"host_out_" +
                 std::to_wstring(::InterlockedIncrement(&counter)) + L".txt");
  // The mode comes first, the output file second; args start with the mode.
  const size_t mode_end = args.find(L' ');
  const std::wstring full =
      L"\"" + host.value() + L"\" " + args.substr(0, mode_end) + L" \"" +
      out.value() + L"\"" +
      (mode_end == std::wstring::npos ? L"" : args.substr(mode_end));
  const testing_util::ProcessResult result =
      elevated ? testing_util::RunProcess(full, dir)
               : RunNotElevated(full, dir);
  HostOutput output;
  output.ran = result.started && !result.timed_out;
  output.exit_code = result.exit_code;
  std::string text;
  testing_util::ReadFileToString(out, &text);
  output.values = ParseRecord(text);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (text.compare(start, 4, "log=") == 0) {
      output.log.push_back(text.substr(start + 4, end - start - 4));
    }
    start = end + 1;
  }
  return output;
}

}  // namespace elevation_test
