// Real crashes handed to a real reporter process: crash_child.exe installs
// the crash handler and dies as asked; the reporter double records what it
// was given and what it could read of the dying process.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/strings/utf_string_conversions.h"
#include "testing/helpers/test_installation.h"
#include "testing/helpers/test_util.h"
#include "tests/crash_report.h"

namespace {

using crash_tests::ReportIn;
using testing_util::BinDir;
using testing_util::CopyFileTo;
using testing_util::CreateDirectories;
using testing_util::ReadFileToString;
using testing_util::RunProcess;
using testing_util::ScopedTempDir;

constexpr DWORD kCrashExit = 0x7A71;
constexpr DWORD kOomExit = 0xE0000008;

// One argument in quotes; backslashes before the closing quote are doubled
// so that they stay backslashes.
std::wstring Quote(const std::string& arg) {
  std::wstring text = base::UTF8ToWide(arg);
  size_t trailing = 0;
  while (trailing < text.size() && text[text.size() - 1 - trailing] == L'\\')
    ++trailing;
  return L"\"" + text + std::wstring(trailing, L'\\') + L"\"";
}

std::vector<std::string> ReadLines(const base::FilePath& path) {
  std::vector<std::string> lines;
  std::string text;
  if (!ReadFileToString(path, &text)) return lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::string NoteValue(const std::vector<std::string>& notes,
                      const std::string& key) {
  for (const std::string& line : notes)
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return "<none>";
}

bool HasNote(const std::vector<std::string>& notes, const std::string& line) {
  return std::find(notes.begin(), notes.end(), line) != notes.end();
}

// An installation-like folder: the crash child at its root and, where the
// case wants it, the reporter double in "<root>\2.3.4\tray\".
class CrashFolder {
 public:
  CrashFolder() {
    child_ = temp_.path().Append(L"crash_child.exe");
    EXPECT_TRUE(CopyFileTo(BinDir().Append(L"crash_child.exe"), child_));
  }

  const base::FilePath& root() const { return temp_.path(); }
  base::FilePath TrayDir() const {
    return root().Append(L"2.3.4").Append(L"tray");
  }
  // The tray folder as the crash handler wants it, with its backslash.
  std::string TrayDirArg() const {
    return base::WideToUTF8(TrayDir().value()) + "\\";
  }
  base::FilePath Notes() const { return root().Append(L"notes.txt"); }

  void PlaceReporter(const base::FilePath& dir) {
    ASSERT_TRUE(testing_util::TestInstallation::AddCrashReporter(dir));
  }

  // The child's command line, with its notes going to Notes(); each step is
  // one argument.
  std::wstring Command(const std::string& mode,
                       const std::vector<std::string>& steps) const {
    std::wstring command = L"\"" + child_.value() + L"\" " +
                           base::UTF8ToWide(mode) + L" " +
                           Quote("out|" + base::WideToUTF8(Notes().value()));
    for (const std::string& step : steps) command += L" " + Quote(step);
    return command;
  }
  // Runs the child and waits until the reporter it may have started has
  // ended too: by then a reporter that ran has left its record.
  testing_util::ProcessResult Run(const std::string& mode,
                                  const std::vector<std::string>& steps) {
    return RunProcess({.command_line = Command(mode, steps),
                       .working_dir = root(),
                       .wait_for_tree = true});
  }

 private:
  ScopedTempDir temp_;
  base::FilePath child_;
};

// --- Each way of dying reaches the reporter with its own record. ----------

struct CrashCase {
  const char* mode;
  const char* code;
  const char* flags;
  const char* parameters;
  DWORD exit_code;
};

void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.mode; }

class CrashKindTest : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashKindTest, ReporterReadsTheCrashThroughInheritedHandles) {
  const CrashCase& c = GetParam();
  CrashFolder folder;
  folder.PlaceReporter(folder.TrayDir());
  const auto result =
      folder.Run(c.mode, {"install|4321|ZQ App", "info|2.3.4|dev|user",
                          "dir|" + folder.TrayDirArg()});
  ASSERT_TRUE(result.started) << result.error;
  EXPECT_FALSE(result.timed_out) << result.error;
  EXPECT_EQ(result.exit_code, c.exit_code) << std::hex << result.exit_code;

  const auto report = ReportIn(folder.TrayDir());
  ASSERT_FALSE(report.empty()) << "the reporter did not run";
  const std::vector<std::string> notes = ReadLines(folder.Notes());

  // Nothing but the five fields: no program name in front.
  std::smatch fields;
  const std::string command_line = report.at("command_line");
  ASSERT_TRUE(std::regex_match(
      command_line, fields,
      std::regex("/crash:([0-9]+):([0-9]+):([0-9A-F]{16}):([0-9A-F]{16}):"
                 "([0-9A-F]{16})")))
      << command_line;
  EXPECT_EQ(fields[2].str(), NoteValue(notes, "thread"));
  EXPECT_EQ(report.at("handle_is_process"), "1");
  EXPECT_EQ(report.at("thread_in_process"), "1");
  EXPECT_EQ(report.at("process_running"), "1");

  EXPECT_EQ(report.at("code"), c.code);
  EXPECT_EQ(report.at("flags"), c.flags);
  EXPECT_EQ(report.at("parameters"), c.parameters);
  EXPECT_EQ(report.at("nested"), "0x0");

  // The one debug line, written before the reporter starts.
  const std::string debug = NoteValue(notes, "debug");
  if (std::string(c.code) == "0x0") {
    EXPECT_EQ(debug, "[zq_crash] no get_crash_info_func");
  } else {
    EXPECT_EQ(debug.rfind("[zq_crash] code `0x0` of get_crash_info_func != "
                          "code `" +
                              std::string(c.code) + "` of this crash ",
                          0),
              0u)
        << debug;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CrashKindTest,
    ::testing::Values(
        CrashCase{"access_violation", "0xc0000005", "0x0", "2", kCrashExit},
        // The real allocation path: a request larger than any allocation.
        CrashCase{"out_of_memory", "0xe0000008", "0x1", "1", kOomExit},
        CrashCase{"abort", "0x40000015", "0x1", "0", kCrashExit},
        // A failed CHECK raises STATUS_ASSERTION_FAILURE, non-continuable.
        CrashCase{"check", "0xc0000420", "0x1", "0", kCrashExit},
        CrashCase{"pure_call", "0xc0000025", "0x0", "0", kCrashExit},
        // The hook as a runtime that reports invalid parameters would call
        // it (msvcrt.dll does not: NotReportedTest.RealInvalidArgument).
        CrashCase{"invalid_parameter_hook", "0xc000000d", "0x0", "4",
                  kCrashExit},
        CrashCase{"heap_corruption", "0xc0000374", "0x0", "0", kCrashExit},
        CrashCase{"zero_code", "0x0", "0x0", "0", kCrashExit}),
    [](const auto& info) { return std::string(info.param.mode); });

// --- What the built records carry beyond their code. ----------------------

TEST(CrashRecordTest, InvalidParameterTextsTakeTwoReads) {
  // clang-format off
  struct {
    const char* mode;
    const char* texts[3];
    const char* line;
  } cases[] = {
      {"invalid_parameter_hook", {"buffer != nullptr", "strcpy_s", "string.c"},
       "0x2a"},
      {"invalid_parameter_hook_null", {"<null>", "<null>", "<null>"}, "0x7"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    CrashFolder folder;
    folder.PlaceReporter(folder.TrayDir());
    const auto result =
        folder.Run(c.mode, {"install|1|a", "dir|" + folder.TrayDirArg()});
    EXPECT_EQ(result.exit_code, kCrashExit);
    const auto report = ReportIn(folder.TrayDir());
    ASSERT_EQ(report.count("text0"), 1u);
    EXPECT_EQ(report.at("text0"), c.texts[0]);
    EXPECT_EQ(report.at("text1"), c.texts[1]);
    EXPECT_EQ(report.at("text2"), c.texts[2]);
    EXPECT_EQ(report.at("parameter3"), c.line);
    EXPECT_EQ(report.at("address"), "0x0");
  }
}

TEST(CrashRecordTest, AbortRecordPointsAtItsCapturedContext) {
  CrashFolder folder;
  folder.PlaceReporter(folder.TrayDir());
  const auto result =
      folder.Run("abort", {"install|1|a", "dir|" + folder.TrayDirArg()});
  EXPECT_EQ(result.exit_code, kCrashExit);
  const auto report = ReportIn(folder.TrayDir());
  ASSERT_EQ(report.count("context_rip"), 1u);
  EXPECT_NE(report.at("context_rip"), "0x0");
  EXPECT_EQ(report.at("address"), report.at("context_rip"));
}

// --- Faults that are not crashes, or no handler. --------------------------

struct NotReportedCase {
  const char* name;
  const char* mode;
  bool install;
  DWORD exit_code;
  const char* note;  // a line the child must have noted, or null
};

void PrintTo(const NotReportedCase& c, std::ostream* os) { *os << c.name; }

class NotReportedTest : public ::testing::TestWithParam<NotReportedCase> {};

TEST_P(NotReportedTest, ReporterNeverStarts) {
  const NotReportedCase& c = GetParam();
  CrashFolder folder;
  folder.PlaceReporter(folder.TrayDir());
  std::vector<std::string> steps = {"dir|" + folder.TrayDirArg()};
  if (c.install) steps.insert(steps.begin(), "install|1|a");
  const auto result = folder.Run(c.mode, steps);
  ASSERT_TRUE(result.started) << result.error;
  ASSERT_FALSE(result.timed_out) << result.error;
  EXPECT_EQ(result.exit_code, c.exit_code) << std::hex << result.exit_code;
  EXPECT_TRUE(ReportIn(folder.TrayDir()).empty());
  const std::vector<std::string> notes = ReadLines(folder.Notes());
  if (c.note) {
    EXPECT_TRUE(HasNote(notes, c.note)) << c.note;
  }
  EXPECT_EQ(NoteValue(notes, "debug"), "<none>");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotReportedTest,
    ::testing::Values(
        // A frame handler (inside IsBadReadPtr) takes the fault first.
        NotReportedCase{"CaughtAccessViolation", "caught_access_violation",
                        true, 0, "bad_read=1"},
        // The vectored handler passes every code but heap corruption on.
        NotReportedCase{"OtherExceptionPassesVectoredHandler",
                        "other_exception", true, 0,
                        "continued_by_later_handler"},
        // Without installation nothing of ours runs.
        NotReportedCase{"NotInstalled", "access_violation", false, 0xC0000005,
                        nullptr},
        // msvcrt.dll offers no registration for an invalid-parameter
        // handler (MinGW's _set_invalid_parameter_handler only keeps the
        // pointer), so a real invalid argument is not reported: the call
        // fails with EINVAL and the program goes on. If this ever changes,
        // so must the README.
        NotReportedCase{"RealInvalidArgument", "strcpy_s_null", true, 0,
                        "strcpy_s=22"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CrashFilterTest, FilterStaysAfterAnotherCallerSetsOne) {
  CrashFolder folder;
  folder.PlaceReporter(folder.TrayDir());
  const auto result =
      folder.Run("set_filter", {"install|1|a", "dir|" + folder.TrayDirArg()});
  EXPECT_EQ(result.exit_code, kCrashExit) << std::hex << result.exit_code;
  const std::vector<std::string> notes = ReadLines(folder.Notes());
  EXPECT_EQ(NoteValue(notes, "set_filter_returned"), "null");
  EXPECT_FALSE(HasNote(notes, "other_filter_called"));
  EXPECT_EQ(ReportIn(folder.TrayDir())["code"], "0xc0000005");
}

// --- The settings arrive as the reporter's environment. -------------------

struct EnvironmentCase {
  const char* name;
  std::vector<std::string> steps;
  std::map<std::string, std::string> expected;
};

void PrintTo(const EnvironmentCase& c, std::ostream* os) { *os << c.name; }

class CrashEnvironmentTest : public ::testing::TestWithParam<EnvironmentCase> {
};

TEST_P(CrashEnvironmentTest, FiveVariablesNeverMissing) {
  const EnvironmentCase& c = GetParam();
  CrashFolder folder;
  folder.PlaceReporter(folder.TrayDir());
  std::vector<std::string> steps = c.steps;
  steps.push_back("dir|" + folder.TrayDirArg());
  const auto result = folder.Run("access_violation", steps);
  EXPECT_EQ(result.exit_code, kCrashExit);
  const auto report = ReportIn(folder.TrayDir());
  ASSERT_FALSE(report.empty());
  for (const auto& [name, value] : c.expected) {
    ASSERT_EQ(report.count(name), 1u) << name;
    EXPECT_EQ(report.at(name), value) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, CrashEnvironmentTest,
    ::testing::Values(
        // Never given: present with the empty text.
        EnvironmentCase{"OnlyInstalled",
                        {"install|7|ZQ App"},
                        {{"crash_report_app_id", "7"},
                         {"crash_report_app_name", "ZQ App"},
                         {"crash_report_app_version", ""},
                         {"crash_report_device_id", ""},
                         {"crash_report_user_id", ""}}},
        EnvironmentCase{
            "NegativeIdNullName",
            {"install|-1|~"},
            {{"crash_report_app_id", "-1"}, {"crash_report_app_name", ""}}},
        // A later call with nulls keeps what the first one set.
        EnvironmentCase{"LaterNullsKeep",
                        {"install|2|n", "info|2.3.4|dev|usr", "info|~|dev2|~"},
                        {{"crash_report_app_version", "2.3.4"},
                         {"crash_report_device_id", "dev2"},
                         {"crash_report_user_id", "usr"}}},
        // Invalid UTF-8 arrives as U+FFFD.
        EnvironmentCase{"InvalidUtf8",
                        {"install|3|na%FFme", "info|1.%C3|~|~"},
                        {{"crash_report_app_name", "na\xEF\xBF\xBDme"},
                         {"crash_report_app_version", "1.\xEF\xBF\xBD"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Where the reporter is looked for. ------------------------------------

TEST(CrashReporterLocationTest, ExecutableDirWhenNoneOrEmptySet) {
  for (const char* dir_step : {"", "dir|"}) {
    SCOPED_TRACE(dir_step);
    CrashFolder folder;
    folder.PlaceReporter(folder.root());
    // A reporter in the tray folder must not be the one used.
    folder.PlaceReporter(folder.TrayDir());
    std::vector<std::string> steps = {"install|1|a"};
    if (*dir_step) {
      steps.push_back("dir|" + folder.TrayDirArg());
      steps.push_back(dir_step);
    }
    const auto result = folder.Run("access_violation", steps);
    ASSERT_FALSE(result.timed_out) << result.error;
    EXPECT_EQ(result.exit_code, kCrashExit);
    EXPECT_FALSE(ReportIn(folder.root()).empty());
    EXPECT_TRUE(ReportIn(folder.TrayDir()).empty());
  }
}

// No reporter folder set and an executable whose path does not fit in
// MAX_PATH with its terminator: 260 characters, the shortest such path, for
// which GetModuleFileNameW just fills the buffer. The executable's folder
// then counts as unknown and the reporter is looked for by its bare name in
// the current folder. (Wine starts a program from such a path only by a name
// relative to the starting process's working folder.)
TEST(CrashReporterLocationTest,
     ExecutablePathOfMaxPathLooksInTheCurrentFolder) {
  ScopedTempDir temp;
  const std::wstring kChild = L"crash_child.exe";
  // Folders below temp until the child's path is MAX_PATH characters long.
  std::wstring deep = temp.path().Append(L"deep").value();
  const size_t deep_size = MAX_PATH - 1 - kChild.size();
  ASSERT_LT(deep.size(), deep_size);
  while (deep.size() < deep_size) {
    const size_t missing = deep_size - deep.size();
    // A backslash and a name; the last one takes all that is missing.
    deep += L"\\" + std::wstring(missing > 201 ? 100 : missing - 1, L'd');
  }
  const base::FilePath child = base::FilePath(deep).Append(kChild);
  ASSERT_EQ(child.value().size(), size_t{MAX_PATH});
  ASSERT_TRUE(CreateDirectories(child.DirName()));
  ASSERT_TRUE(CopyFileTo(BinDir().Append(kChild), child));
  const base::FilePath current = temp.path().Append(L"current");
  ASSERT_TRUE(testing_util::TestInstallation::AddCrashReporter(current));

  const base::FilePath notes = temp.path().Append(L"notes.txt");
  const std::wstring command = L"\"" + kChild + L"\" access_violation " +
                               Quote("out|" + base::WideToUTF8(notes.value())) +
                               L" " + Quote("install|1|a");
  wchar_t saved[MAX_PATH] = {};
  ASSERT_NE(::GetCurrentDirectoryW(MAX_PATH, saved), 0u);
  ASSERT_TRUE(::SetCurrentDirectoryW(deep.c_str()));
  testing_util::ScopedJob job;
  const base::Process process =
      testing_util::StartProcess({.command_line = command,
                                  .working_dir = current,
                                  .program = base::FilePath(kChild),
                                  .job = &job});
  ASSERT_TRUE(::SetCurrentDirectoryW(saved));
  ASSERT_TRUE(process.IsValid()) << job.error();
  DWORD exit_code = 0;
  EXPECT_TRUE(job.WaitForExit(process, &exit_code)) << job.error();
  // A reporter that ran has left its record once the tree has ended.
  ASSERT_TRUE(job.WaitUntilEmpty()) << job.error();
  EXPECT_EQ(exit_code, kCrashExit) << std::hex << exit_code;
  // The hand-off's line, written before the reporter is looked for.
  EXPECT_EQ(NoteValue(ReadLines(notes), "debug").rfind("[zq_crash] code", 0),
            0u)
      << "the crash did not reach the hand-off";
  EXPECT_FALSE(ReportIn(current).empty()) << "no reporter ran";
}

// A reporter that cannot be started is not waited for: the process ends
// with its crash code after the one debug line. Waiting for the event all
// the same would take the full minute from the moment of the crash, past
// the run's bound of a minute from the child's start: a time-out.
TEST(CrashReporterLocationTest, ReporterThatCannotStartIsNotWaitedFor) {
  // clang-format off
  struct {
    const char* name;
    const char* mode;
    std::string dir_tail;  // follows the tray folder's path in the setting
    bool reporter_in_tray;
    DWORD exit_code;
    const char* code;
  } cases[] = {
      {"AccessViolation", "access_violation", "\\", false, kCrashExit,
       "0xc0000005"},
      {"OutOfMemory", "out_of_memory", "\\", false, kOomExit, "0xe0000008"},
      // Longer than any path a process can be started from.
      {"OverlongDir", "access_violation", "\\" + std::string(300, 'x') + "\\",
       false, kCrashExit, "0xc0000005"},
      // Used as given: without its backslash "tray" names
      // "trayzq_crash_reporter.exe", not the reporter inside the folder.
      {"NoSeparatorAdded", "access_violation", "", true, kCrashExit,
       "0xc0000005"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CrashFolder folder;
    if (c.reporter_in_tray) folder.PlaceReporter(folder.TrayDir());
    const auto result = folder.Run(
        c.mode,
        {"install|1|a",
         "dir|" + base::WideToUTF8(folder.TrayDir().value()) + c.dir_tail});
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_FALSE(result.timed_out) << result.error;
    EXPECT_EQ(result.exit_code, c.exit_code) << std::hex << result.exit_code;
    const std::string debug = NoteValue(ReadLines(folder.Notes()), "debug");
    EXPECT_TRUE(std::regex_match(
        debug, std::regex(std::string("\\[zq_crash\\] code `0x0` of "
                                      "get_crash_info_func != code `") +
                          c.code + "` of this crash at 0x[0-9a-f]+")))
        << debug;
    EXPECT_TRUE(ReportIn(folder.TrayDir()).empty());
  }
}

// --- The wait for the reporter's signal. ----------------------------------

// The reporter records the crash and exits at once without setting the
// event. Once it has gone, the crashing process is still there: the end of
// the reporter does not end the wait (which lasts a minute: long_tests).
TEST(CrashWaitTest, ReporterExitWithoutSignalKeepsProcessWaiting) {
  CrashFolder folder;
  folder.PlaceReporter(folder.TrayDir());
  ASSERT_TRUE(testing_util::WriteStringToFile(
      folder.TrayDir().Append(L"zq_crash_reporter.exe.behaviour"),
      "no_signal=1"));
  testing_util::ScopedJob job;
  const base::Process child = testing_util::StartProcess(
      {.command_line = folder.Command(
           "access_violation", {"install|1|a", "dir|" + folder.TrayDirArg()}),
       .working_dir = folder.root(),
       .job = &job});
  ASSERT_TRUE(child.IsValid()) << job.error();
  // The record is complete before the reporter ends; until it is there,
  // the child alone in the job says nothing.
  ASSERT_TRUE(testing_util::WaitFor(
      [&] { return !ReportIn(folder.TrayDir()).empty(); }, 60000))
      << "the reporter did not run";
  ASSERT_TRUE(job.WaitUntilEmpty(60000, {L"crash_child.exe"})) << job.error();
  EXPECT_EQ(::WaitForSingleObject(child.Handle(), 0),
            static_cast<DWORD>(WAIT_TIMEOUT))
      << "the crashing process ended with the reporter";
  // The job ends the waiting child.
}

}  // namespace
