#include "tests/dump_courier_fixture.h"

#include <algorithm>
#include <cstring>

#include "base/strings/utf_string_conversions.h"
#include "base/win/scoped_handle.h"
#include "testing/doubles/record_reader.h"

namespace dump_courier_test {

using testing_util::BinDir;

void DumpCourierTest::SetUp() {
  SetEnv(L"TMP", temp_.path().value().c_str());
  SetEnv(L"TEMP", temp_.path().value().c_str());
  record_ = record_dir_.path().Append(L"velquin.record");
  SetEnv(L"VELQUIN_STAND_IN_RECORD", record_.value().c_str());

  std::string error;
  // Without a console: Wine would give it a console host of its own, which
  // may miss the end of a target ended at once, and would then hold the
  // test's output open.
  target_ = testing_util::StartProcess(
      {.command_line =
           L"\"" + BinDir().Append(L"dump_target.exe").value() + L"\"",
       .creation_flags = DETACHED_PROCESS},
      &error, &target_tid_);
  ASSERT_TRUE(target_.IsValid()) << error;
  // The tid comes back from StartProcess; the pid is read from the handle.
  target_pid_ = ::GetProcessId(target_.Handle());
}

void DumpCourierTest::TearDown() {
  // Runs only when SetUp got a valid target; the 5 s wait lets it end before the case's folders
  // go.
  if (target_.IsValid()) {
    ::TerminateProcess(target_.Handle(), 0);
    ::WaitForSingleObject(target_.Handle(), 5000);
  }
}

std::wstring DumpCourierTest::Arguments(
    const std::vector<Change>& changes) const {
  // clang-format off
  const std::vector<std::pair<std::wstring, std::wstring>> valid = {
      {L"appid", L"--appid=42"},
      {L"deviceid", L"--deviceid=dev-1"},
      {L"userid", L"--userid=user-1"},
      {L"app-version", L"--app-version=1.2.3"},
      {L"velquin-host", L"--velquin-host=https://velquin.example"},
      {L"pid", L"--pid=" + std::to_wstring(target_pid_)},
      {L"tid", L"--tid=" + std::to_wstring(target_tid_)},
  };
  // clang-format on
  std::wstring arguments;
  // The order of valid fixes the switch order. A matching change replaces the element, and a later
  // change for the same name wins. A null element gives empty text and drops the switch: {L"tid",
  // nullptr} leaves six switches joined by single spaces.
  for (const auto& [name, element] : valid) {
    std::wstring text = element;
    for (const Change& change : changes) {
      if (name == change.name) text = change.element ? change.element : L"";
    }
    if (text.empty()) continue;
    if (!arguments.empty()) arguments += L" ";
    arguments += text;
  }
  return arguments;
}

CourierRun DumpCourierTest::Run(const std::wstring& arguments,
                                DWORD timeout_ms) {
  CourierRun result;
  result.arguments = base::WideToUTF8(arguments);
  std::vector<std::string> output;
  result.run = testing_util::RunCollectingDebugOutput(
      L"\"" + BinDir().Append(L"dump_courier.exe").value() + L"\" " + arguments,
      &output, timeout_ms);
  EXPECT_FALSE(result.run.timed_out)
      << "dump_courier " << result.arguments << " still ran after "
      << timeout_ms << " ms";
  for (const std::string& line : output) {
    // rfind at position 0 is a prefix test.
    if (line.rfind("[dump_uploader]", 0) == 0) result.lines.push_back(line);
  }
  return result;
}

void DumpCourierTest::SetEnv(const wchar_t* name, const wchar_t* value) {
  ASSERT_TRUE(env_.Set(name, value));
}

std::vector<std::wstring> DumpCourierTest::TempFiles() const {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  const base::win::ScopedFindHandle find(
      ::FindFirstFileW(temp_.path().Append(L"*").value().c_str(), &data));
  // A folder that cannot be searched gives an empty list.
  if (!find.is_valid()) return names;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (::FindNextFileW(find.get(), &data));
  // FindNextFileW order is not defined; sorting keeps "<stem>.tmp" before "<stem>.tmp.dmp", which
  // tests index by position.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> DumpCourierTest::RecordLines() const {
  return double_record::Record::ReadFile(record_).lines();
}

std::string DumpCourierTest::ReadTemp(const std::wstring& name) const {
  std::string contents;
  testing_util::ReadFileToString(temp_.path().Append(name), &contents);
  return contents;
}

uint32_t DumpProcessId(const std::string& dump) {
  // Reads a little-endian 32-bit field and gives 0 past the end, so a short dump finds no streams
  // and returns 0.
  auto u32 = [&dump](size_t offset) -> uint32_t {
    if (offset + 4 > dump.size()) return 0;
    uint32_t value;
    std::memcpy(&value, dump.data() + offset, 4);
    return value;
  };
  constexpr uint32_t kMiscInfoStream = 15;
  constexpr uint32_t kMiscProcessIdValid = 1;
  // Minidump header: stream count at offset 8 and directory offset at 12; each directory entry is
  // 12 bytes of type, size and offset.
  const uint32_t streams = u32(8);
  const uint32_t directory = u32(12);
  for (uint32_t i = 0; i < streams; ++i) {
    const size_t entry = directory + size_t{i} * 12;
    if (u32(entry) != kMiscInfoStream) continue;
    const uint32_t rva = u32(entry + 8);
    // SizeOfInfo, Flags1, ProcessId.
    if (u32(rva + 4) & kMiscProcessIdValid) return u32(rva + 8);
  }
  return 0;
}

}  // namespace dump_courier_test
