// dump_courier.exe end to end: switches, the minidump of a real child
// process, and the upload handed to the velquin stand-in beside it.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/files/file_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/scoped_handle.h"
#include "testing/helpers/test_util.h"
#include "tests/dump_courier_fixture.h"

namespace dump_courier_test {
namespace {

constexpr DWORD kFailed = 0xFFFFFFFF;  // exit code -1

// The two files of a run that got as far as the dump file: "<uuid>.tmp" and
// "<uuid>.tmp.dmp". Empty when the folder holds anything else.
std::wstring TempFileStem(const std::vector<std::wstring>& files) {
  if (files.size() != 2) return L"";
  const std::wregex v4(
      L"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"
      L"\\.tmp");
  if (!std::regex_match(files[0], v4) || files[1] != files[0] + L".dmp")
    return L"";
  return files[0];
}

std::vector<unsigned char> FromHex(const std::string& hex) {
  std::vector<unsigned char> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(
        static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

uint64_t U64At(const std::vector<unsigned char>& bytes, size_t offset) {
  uint64_t value = 0;
  std::memcpy(&value, bytes.data() + offset, 8);
  return value;
}

const std::vector<std::string> kGlobalEnvCalls = {
    "CreateVelquinWrapper",
    "CreateVelquinGlobalEnvBuilder app_id=42",
    "SetIsDebug 1",
    "SetDid dev-1",
    "SetUid user-1",
    "SetAppVersion 1.2.3",
    "SetHost https://velquin.example",
    "InitGlobalEnv app_id=42 debug=1 did=dev-1 uid=user-1 app_version=1.2.3 "
    "host=https://velquin.example",
    "DestroyVelquinGlobalEnvBuilder",
};

TEST_F(DumpCourierTest, DumpsTheProcessAndUploadsItsFile) {
  SetEnv(L"VELQUIN_STAND_IN_DELAY_MS", L"300");
  const CourierRun courier = Run(Arguments());
  ASSERT_TRUE(courier.run.started);
  EXPECT_EQ(courier.run.exit_code, 0u);

  const std::wstring stem = TempFileStem(TempFiles());
  ASSERT_FALSE(stem.empty()) << ::testing::PrintToString(TempFiles());
  EXPECT_EQ(ReadTemp(stem), "");
  const std::string dump = ReadTemp(stem + L".dmp");
  ASSERT_EQ(dump.substr(0, 4), "MDMP");
  EXPECT_EQ(DumpProcessId(dump), target_pid_);
  const std::string dump_path =
      base::WideToUTF8(temp_.path().Append(stem + L".dmp").value());

  const std::vector<std::string> expected_lines = {
      "[dump_uploader] " + courier.arguments,
      "[dump_uploader]dump create 1",
      "[dump_uploader]create dump " + dump_path,
      "[dump_uploader]velquin init ret 1",
      "[dump_uploader]upload " + dump_path,
      "[dump_uploader]result 1",
      "[dump_uploader]upload dump 1",
  };
  EXPECT_EQ(courier.lines, expected_lines);

  // The callback comes from the stand-in's own thread, at a time of its
  // choosing; everything else is in call order.
  std::vector<std::string> calls = RecordLines();
  const auto callback =
      std::find(calls.begin(), calls.end(), "Callback result=1 thread=other");
  ASSERT_NE(callback, calls.end());
  calls.erase(callback);
  ASSERT_GE(calls.size(), 16u);
  const std::string bytes_line = calls[14];
  ASSERT_EQ(bytes_line.rfind("request.bytes ", 0), 0u) << bytes_line;
  calls.erase(calls.begin() + 14);

  std::vector<std::string> expected_calls = kGlobalEnvCalls;
  for (const std::string& line : std::vector<std::string>{
           "CreateVelquinEnvBuilder app_id=42 name=zq_crash_reporter",
           "SetProcessName electron.exe",
           "InitInstanceEnv app_id=42 name=zq_crash_reporter "
           "process_name=electron.exe",
           "DestroyVelquinEnvBuilder",
           "UploadJankFile",
           "request.size 104",
           "request.file_path " + dump_path,
           "request.thread_id " + std::to_string(target_tid_),
           "request.process_name electron.exe",
           "request.task_name browser_main_task",
           "UploadJankFile returns",
           "DestroyVelquinWrapper",
       }) {
    expected_calls.push_back(line);
  }
  EXPECT_EQ(calls, expected_calls);

  // The request's layout, byte by byte.
  const std::vector<unsigned char> request = FromHex(bytes_line.substr(14));
  ASSERT_EQ(request.size(), 104u);
  EXPECT_EQ(U64At(request, 0) & 0xFFFFFFFF, 104u);
  EXPECT_NE(U64At(request, 8), 0u);  // the callback
  EXPECT_EQ(U64At(request, 24), target_tid_);
  EXPECT_EQ(U64At(request, 32), 0u);
  EXPECT_EQ(U64At(request, 40), UINT64_MAX);
  EXPECT_EQ(U64At(request, 48), 0u);
  for (size_t offset = 64; offset < 96; offset += 8)
    EXPECT_EQ(U64At(request, offset), 0u) << offset;
  for (size_t offset : {16, 56, 96}) EXPECT_NE(U64At(request, offset), 0u);
}

TEST_F(DumpCourierTest, EachRunMakesAFreshPairOfFiles) {
  SetEnv(L"VELQUIN_STAND_IN_CALLBACK", L"sync");
  ASSERT_EQ(Run(Arguments()).run.exit_code, 0u);
  ASSERT_EQ(Run(Arguments()).run.exit_code, 0u);
  const std::vector<std::wstring> files = TempFiles();
  ASSERT_EQ(files.size(), 4u) << ::testing::PrintToString(files);
  EXPECT_NE(TempFileStem({files[0], files[1]}), L"");
  EXPECT_NE(TempFileStem({files[2], files[3]}), L"");
}

// What anyone who can write to the temporary folder can do: the moment a
// "<name>.tmp" file shows up, put a link to a file of theirs, target, at
// "<name>.tmp.dmp", the name the dump is about to get. A hard link is made
// by a thread of this process; a symbolic link (which Wine's Windows side
// cannot make) by a host program, testing/helpers/link_planter.py, driven
// through files. Either watches from construction until Finish; the link is
// gone again when the object is.
class DumpNamePlanter {
 public:
  enum class Link { kHard, kSymbolic };
  enum class Outcome { kPlanted, kNameTaken, kFailed };

  DumpNamePlanter(Link kind, const base::FilePath& folder,
                  const base::FilePath& target) {
    if (kind == Link::kHard) {
      thread_ = std::thread(
          [this, folder, target] { PlantHardLink(folder, target); });
    } else {
      StartHostPlanter(folder, target);
    }
  }
  ~DumpNamePlanter() {
    Finish();
    if (host_started_) StopHostPlanter();
  }

  // Ends the watch: kPlanted when the link was made before anything else
  // had its name, kNameTaken when something had it already; kFailed with
  // error() telling why when neither could be found out.
  Outcome Finish() {
    if (thread_.joinable()) {
      stop_ = true;
      thread_.join();
    } else if (host_started_ && !host_finished_) {
      host_finished_ = true;
      ReadHostResult();
    }
    return outcome_;
  }
  const std::string& error() const { return error_; }

 private:
  void PlantHardLink(const base::FilePath& folder,
                     const base::FilePath& target) {
    const std::wstring pattern = folder.Append(L"*.tmp").value();
    error_ = "no .tmp file showed up";
    // No pause between looks: the dump file follows the temporary file
    // within a few system calls.
    while (!stop_) {
      WIN32_FIND_DATAW data;
      const base::win::ScopedFindHandle find(
          ::FindFirstFileW(pattern.c_str(), &data));
      if (!find.is_valid()) continue;
      const base::FilePath link =
          folder.Append(std::wstring(data.cFileName) + L".dmp");
      if (::CreateHardLinkW(link.value().c_str(), target.value().c_str(),
                            nullptr)) {
        outcome_ = Outcome::kPlanted;
        return;
      }
      const DWORD error = ::GetLastError();
      if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
        outcome_ = Outcome::kNameTaken;
        return;
      }
      error_ = "CreateHardLinkW failed: " + std::to_string(error);
      return;
    }
  }

  void StartHostPlanter(const base::FilePath& folder,
                        const base::FilePath& target) {
    const std::string watched = testing_util::UnixPathOf(folder);
    const std::string host_target = testing_util::UnixPathOf(target);
    const std::string control = testing_util::UnixPathOf(control_.path());
    const std::wstring python = testing_util::DosPathOf(STOVREL_PYTHON3);
    if (watched.empty() || host_target.empty() || control.empty() ||
        python.empty()) {
      error_ = "no Wine path conversion";
      return;
    }
    std::wstring command = L"\"" + python + L"\"";
    for (const std::string& arg : {std::string(STOVREL_LINK_PLANTER_SCRIPT),
                                   watched, host_target, control})
      command += L" \"" + base::UTF8ToWide(arg) + L"\"";
    // It is driven through files.
    if (!testing_util::StartHostProgram(command, &error_)) return;
    host_started_ = true;
    if (!testing_util::WaitFor(
            [this] {
              return base::PathExists(control_.path().Append(L"ready"));
            },
            30000)) {
      error_ = "the planter did not start watching";
      host_finished_ = true;
    }
  }

  void ReadHostResult() {
    const base::FilePath result = control_.path().Append(L"result");
    ASSERT_TRUE(
        testing_util::WriteStringToFile(control_.path().Append(L"stop"), ""));
    std::string text;
    if (!testing_util::WaitFor(
            [&] { return testing_util::ReadFileToString(result, &text); },
            30000)) {
      error_ = "the planter gave no result";
      return;
    }
    if (text == "planted") {
      outcome_ = Outcome::kPlanted;
    } else if (text == "exists") {
      outcome_ = Outcome::kNameTaken;
    } else {
      error_ = "the planter ended with " + text;
    }
  }

  // Waits until the planter has removed its link and ended.
  void StopHostPlanter() {
    testing_util::WriteStringToFile(control_.path().Append(L"stop"), "");
    EXPECT_TRUE(testing_util::WaitFor(
        [this] { return base::PathExists(control_.path().Append(L"done")); },
        30000))
        << "the planter did not end";
  }

  testing_util::ScopedTempDir control_;
  std::atomic<bool> stop_{false};
  Outcome outcome_ = Outcome::kFailed;
  std::string error_;
  bool host_started_ = false;
  bool host_finished_ = false;
  std::thread thread_;
};

// A link planted at the dump's name between the temporary file and the
// dump file is never written through: its target keeps what it held (or
// stays absent), and the run ends as one that could not open its dump file.
// Whether the link comes first is a race with dump_courier; a run in which
// it came second (the name was taken) tests nothing and is run again.
TEST_F(DumpCourierTest, NeverWritesThroughALinkPlantedAtTheDumpName) {
  SetEnv(L"VELQUIN_STAND_IN_CALLBACK", L"sync");
  const std::string kTargetText = "the link's target, not a dump";
  // clang-format off
  const struct {
    const char* name;
    DumpNamePlanter::Link link;
    bool target_exists;
  } cases[] = {
      {"hard link", DumpNamePlanter::Link::kHard, true},
      {"symbolic link", DumpNamePlanter::Link::kSymbolic, true},
      // Written through, it would make a file where the link says.
      {"symbolic link to nothing", DumpNamePlanter::Link::kSymbolic, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const base::FilePath target = record_dir_.path().Append(
        base::UTF8ToWide(std::string(c.name) + ".target"));
    if (c.target_exists) {
      ASSERT_TRUE(testing_util::WriteStringToFile(target, kTargetText));
    }
    constexpr int kAttempts = 20;
    for (int attempt = 1;; ++attempt) {
      ASSERT_LE(attempt, kAttempts)
          << "the link never came before dump_courier's dump file";
      // A temporary folder of the attempt's own: a planted link is only
      // removed with its planter.
      const base::FilePath folder = temp_.path().Append(
          base::UTF8ToWide(std::string(c.name) + std::to_string(attempt)));
      ASSERT_TRUE(testing_util::CreateDirectories(folder));
      SetEnv(L"TMP", folder.value().c_str());
      SetEnv(L"TEMP", folder.value().c_str());
      // The library calls of this attempt only.
      ::DeleteFileW(record_.value().c_str());
      DumpNamePlanter planter(c.link, folder, target);
      const CourierRun courier = Run(Arguments());
      const DumpNamePlanter::Outcome outcome = planter.Finish();
      ASSERT_NE(outcome, DumpNamePlanter::Outcome::kFailed) << planter.error();
      if (outcome == DumpNamePlanter::Outcome::kNameTaken) continue;

      EXPECT_EQ(courier.run.exit_code, kFailed);
      EXPECT_EQ(courier.lines, (std::vector<std::string>{
                                   "[dump_uploader] " + courier.arguments,
                                   "[dump_uploader]open failed",
                                   "[dump_uploader]create dump failed"}));
      std::string text;
      if (c.target_exists) {
        ASSERT_TRUE(testing_util::ReadFileToString(target, &text));
        // Not EXPECT_EQ: a dump written through the link would fill the log.
        EXPECT_TRUE(text == kTargetText)
            << "written through the link: now " << text.size() << " bytes";
      } else {
        EXPECT_FALSE(base::PathExists(target)) << "made through the link";
      }
      EXPECT_TRUE(RecordLines().empty());
      break;
    }
  }
}

TEST_F(DumpCourierTest, BadSwitchesEndTheRunBeforeAnyFileOrLibraryCall) {
  // clang-format off
  const struct {
    Change change;
    const char* line;
  } cases[] = {
      {{L"appid", nullptr}, "[dump_uploader] argv err"},
      {{L"tid", nullptr}, "[dump_uploader] argv err"},
      {{L"userid", L"--userid="}, "[dump_uploader] argv err"},
      {{L"velquin-host", L"--velquin-host"}, "[dump_uploader] argv err"},
      {{L"deviceid", L"--deviceid=d\u00e9v"}, "[dump_uploader] argv err"},
      {{L"appid", L"--appid=-1"}, "[dump_uploader] err"},
      {{L"pid", L"--pid=0x10"}, "[dump_uploader] err"},
      {{L"tid", L"--tid=1.5"}, "[dump_uploader] err"},
      // Elements are trimmed, so a blank survives only inside the value.
      {{L"appid", L"\"--appid= 42\""}, "[dump_uploader] err"},
      {{L"appid", L"\"--appid=4 2\""}, "[dump_uploader] err"},
      {{L"pid", L"--pid=18446744073709551616"}, "[dump_uploader] err"},
      {{L"tid", L"--tid=++1"}, "[dump_uploader] err"},
  };
  // clang-format on
  for (const auto& c : cases) {
    const CourierRun courier = Run(Arguments({c.change}));
    SCOPED_TRACE(courier.arguments);
    ASSERT_TRUE(courier.run.started);
    EXPECT_EQ(courier.run.exit_code, kFailed);
    const std::vector<std::string> expected = {
        "[dump_uploader] " + courier.arguments, c.line};
    EXPECT_EQ(courier.lines, expected);
    EXPECT_TRUE(TempFiles().empty());
    EXPECT_TRUE(RecordLines().empty());
  }
}

TEST_F(DumpCourierTest, MissingSwitchIsFoundBeforeABadNumber) {
  const CourierRun courier =
      Run(Arguments({{L"appid", L"--appid=x"}, {L"tid", nullptr}}));
  EXPECT_EQ(courier.run.exit_code, kFailed);
  ASSERT_EQ(courier.lines.size(), 2u);
  EXPECT_EQ(courier.lines[1], "[dump_uploader] argv err");
}

TEST_F(DumpCourierTest, NumbersMayCarryOnePlusSign) {
  SetEnv(L"VELQUIN_STAND_IN_CALLBACK", L"sync");
  const CourierRun courier = Run(Arguments(
      {{L"appid", L"--appid=+42"},
       {L"tid", (L"--tid=+" + std::to_wstring(target_tid_)).c_str()}}));
  EXPECT_EQ(courier.run.exit_code, 0u);
  ASSERT_FALSE(courier.lines.empty());
  EXPECT_EQ(courier.lines.back(), "[dump_uploader]upload dump 1");
  const std::vector<std::string> calls = RecordLines();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[1], "CreateVelquinGlobalEnvBuilder app_id=42");
  EXPECT_NE(std::find(calls.begin(), calls.end(),
                      "request.thread_id " + std::to_string(target_tid_)),
            calls.end());
}

TEST_F(DumpCourierTest, HighBitsOfThePidAreDropped) {
  SetEnv(L"VELQUIN_STAND_IN_CALLBACK", L"sync");
  const std::wstring pid =
      L"--pid=" + std::to_wstring((uint64_t{1} << 32) + target_pid_);
  const CourierRun courier = Run(Arguments({{L"pid", pid.c_str()}}));
  EXPECT_EQ(courier.run.exit_code, 0u);
  const std::wstring stem = TempFileStem(TempFiles());
  ASSERT_FALSE(stem.empty());
  const std::string dump = ReadTemp(stem + L".dmp");
  ASSERT_EQ(dump.substr(0, 4), "MDMP");
  EXPECT_EQ(DumpProcessId(dump), target_pid_);
}

TEST_F(DumpCourierTest, ProcessThatCannotBeOpenedLeavesEmptyFiles) {
  const CourierRun courier = Run(Arguments({{L"pid", L"--pid=0"}}));
  EXPECT_EQ(courier.run.exit_code, kFailed);
  const std::vector<std::string> expected = {
      "[dump_uploader] " + courier.arguments,
      "[dump_uploader]create failed err=87",
      "[dump_uploader]create dump failed",
  };
  EXPECT_EQ(courier.lines, expected);
  const std::wstring stem = TempFileStem(TempFiles());
  ASSERT_FALSE(stem.empty()) << ::testing::PrintToString(TempFiles());
  EXPECT_EQ(ReadTemp(stem), "");
  EXPECT_EQ(ReadTemp(stem + L".dmp"), "");
  EXPECT_TRUE(RecordLines().empty());
}

TEST_F(DumpCourierTest, LibraryThatCannotBeSetUpStillExitsZero) {
  std::vector<std::string> env_failure_calls = kGlobalEnvCalls;
  env_failure_calls.push_back("CreateVelquinEnvBuilder failed");
  env_failure_calls.push_back("DestroyVelquinWrapper");
  // clang-format off
  const struct {
    const wchar_t* fail;
    const char* line;
    std::vector<std::string> calls;
  } cases[] = {
      {L"wrapper", "[dump_uploader] create velquin failed",
       {"CreateVelquinWrapper failed"}},
      {L"global_env", "[dump_uploader] create global env failed",
       {"CreateVelquinWrapper", "CreateVelquinGlobalEnvBuilder failed",
        "DestroyVelquinWrapper"}},
      // The wrapper already holds the global environment and goes anyway.
      {L"env", "[dump_uploader] create env failed", env_failure_calls},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(base::WideToUTF8(c.fail));
    SetEnv(L"VELQUIN_STAND_IN_FAIL", c.fail);
    ::DeleteFileW(record_.value().c_str());
    const CourierRun courier = Run(Arguments());
    EXPECT_EQ(courier.run.exit_code, 0u);
    ASSERT_EQ(courier.lines.size(), 6u);
    EXPECT_EQ(courier.lines[1], "[dump_uploader]dump create 1");
    EXPECT_EQ(courier.lines[3], c.line);
    EXPECT_EQ(courier.lines[4], "[dump_uploader]velquin init ret 0");
    EXPECT_EQ(courier.lines[5], "[dump_uploader]upload dump 0");
    EXPECT_EQ(RecordLines(), c.calls);
  }
  // Every run's dump stays on disk.
  EXPECT_EQ(TempFiles().size(), 6u);
}

TEST_F(DumpCourierTest, CallbackResultDecidesTheUploadLine) {
  // clang-format off
  const struct {
    const wchar_t* mode;
    const wchar_t* result;
    const char* result_line;
    const char* upload_line;
  } cases[] = {
      {L"thread", L"0", "[dump_uploader]result 0", "[dump_uploader]upload dump 0"},
      {L"thread", L"2", "[dump_uploader]result 2", "[dump_uploader]upload dump 1"},
      // Before UploadJankFile returns: the wait must still end at once.
      {L"sync", L"1", "[dump_uploader]result 1", "[dump_uploader]upload dump 1"},
      {L"sync", L"255", "[dump_uploader]result 255", "[dump_uploader]upload dump 1"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(base::WideToUTF8(std::wstring(c.mode) + L" " + c.result));
    SetEnv(L"VELQUIN_STAND_IN_CALLBACK", c.mode);
    SetEnv(L"VELQUIN_STAND_IN_RESULT", c.result);
    ::DeleteFileW(record_.value().c_str());
    // Bounded far below the 180 s wait: a run that waited for it times out.
    const CourierRun courier = Run(Arguments(), 40000);
    EXPECT_EQ(courier.run.exit_code, 0u);
    ASSERT_EQ(courier.lines.size(), 7u);
    EXPECT_EQ(courier.lines[5], c.result_line);
    EXPECT_EQ(courier.lines[6], c.upload_line);
    if (std::wstring(c.mode) == L"sync") {
      const std::vector<std::string> calls = RecordLines();
      const auto callback = std::find_if(
          calls.begin(), calls.end(),
          [](const std::string& l) { return l.rfind("Callback ", 0) == 0; });
      ASSERT_NE(callback, calls.end());
      EXPECT_EQ(*callback, "Callback result=" + base::WideToUTF8(c.result) +
                               " thread=same");
      EXPECT_EQ(*(callback + 1), "UploadJankFile returns");
    }
  }
}

// Targets that cannot be dumped: a process whose security refuses the
// access the dump needs (its handle cannot be had), and one that has ended
// while its handle is still held (it opens, but the dump cannot read it).
// Either run ends with -1 before the library, and leaves its files.
TEST_F(DumpCourierTest, TargetThatCannotBeDumpedEndsTheRun) {
  // No access for anyone but the owner's right to its security.
  base::win::ScopedLocalAlloc<PSECURITY_DESCRIPTOR> refusing;
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
      L"D:", SDDL_REVISION_1, refusing.receive(), nullptr));
  std::string error;
  // Without a console, like the fixture's target. The creator's handle has
  // every right; the process ends with the case.
  const base::Process refusing_process = testing_util::StartProcess(
      {.command_line =
           L"\"" + testing_util::BinDir().Append(L"dump_target.exe").value() +
           L"\"",
       .process_security = refusing.get(),
       .creation_flags = DETACHED_PROCESS},
      &error);
  ASSERT_TRUE(refusing_process.IsValid()) << error;
  struct Ender {
    HANDLE process;
    ~Ender() {
      ::TerminateProcess(process, 0);
      ::WaitForSingleObject(process, 10000);
    }
  } end_refusing{refusing_process.Handle()};

  // The fixture's target, ended; the fixture holds its handle until the end.
  ASSERT_TRUE(::TerminateProcess(target_.Handle(), 0));
  ASSERT_EQ(::WaitForSingleObject(target_.Handle(), 10000), WAIT_OBJECT_0);

  // clang-format off
  const struct {
    const char* name;
    DWORD pid;
    std::vector<std::string> lines;  // after the command-line line
  } cases[] = {
      {"refuses access", ::GetProcessId(refusing_process.Handle()),
       {"[dump_uploader]create failed err=5",
        "[dump_uploader]create dump failed"}},
      {"ended", target_pid_,
       {"[dump_uploader]dump create 0", "[dump_uploader]create dump failed"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::wstring& name : TempFiles())
      ASSERT_TRUE(::DeleteFileW(temp_.path().Append(name).value().c_str()));
    const std::wstring pid = L"--pid=" + std::to_wstring(c.pid);
    const CourierRun courier = Run(Arguments({{L"pid", pid.c_str()}}));
    EXPECT_EQ(courier.run.exit_code, kFailed);
    std::vector<std::string> expected = {"[dump_uploader] " +
                                         courier.arguments};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(courier.lines, expected);
    // The empty temporary file and the dump file, whatever it got.
    const std::wstring stem = TempFileStem(TempFiles());
    ASSERT_FALSE(stem.empty()) << ::testing::PrintToString(TempFiles());
    EXPECT_EQ(ReadTemp(stem), "");
    EXPECT_TRUE(RecordLines().empty());
  }
}

}  // namespace
}  // namespace dump_courier_test
