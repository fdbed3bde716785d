// Real child processes: the test application and Wine's cmd.exe.
#include "base/process/launch.h"

#include <gtest/gtest.h>

#include <string>

#include "base/strings/utf_string_conversions.h"
#include "testing/doubles/record_reader.h"
#include "testing/helpers/test_util.h"

namespace {

using double_record::Record;
using testing_util::BinDir;
using testing_util::CopyFileTo;
using testing_util::ScopedTempDir;
using testing_util::WriteStringToFile;

base::FilePath SystemCmd() {
  wchar_t dir[MAX_PATH];
  ::GetSystemDirectoryW(dir, MAX_PATH);
  return base::FilePath(dir).Append(L"cmd.exe");
}

// The test application below is copied as a program of its own, with no
// launcher installation around it: base's tests need none of the launcher.
TEST(LaunchProcessTest, PassesArgumentsAndWorkingDirectory) {
  ScopedTempDir dir;
  const base::FilePath app = dir.path().Append(L"my app.exe");
  ASSERT_TRUE(CopyFileTo(BinDir().Append(L"testapp.exe"), app));
  const base::FilePath work = dir.path().Append(L"work dir");
  ASSERT_TRUE(testing_util::CreateDirectories(work));

  base::CommandLine cmd(app);
  cmd.AppendSwitchNative("name", L"a b");
  cmd.AppendArgNative(L"plain \"quoted\"");
  base::LaunchOptions options;
  options.current_directory = work;
  base::Process process = base::LaunchProcess(cmd, options);
  ASSERT_TRUE(process.IsValid());
  int exit_code = -1;
  ASSERT_TRUE(process.WaitForExit(&exit_code));
  EXPECT_EQ(exit_code, 0);

  const Record record = Record::Read(app);
  ASSERT_TRUE(record.exists());
  EXPECT_EQ(record.text(),
            "cmd=\"" + base::WideToUTF8(app.value()) +
                "\" --name=\"a b\" \"plain \\\"quoted\\\"\"\ncwd=" +
                base::WideToUTF8(work.value()) + "\n");
}

TEST(LaunchProcessTest, ReportsTheFullExitCode) {
  base::CommandLine cmd(SystemCmd());
  cmd.AppendArg("/c");
  cmd.AppendArg("exit");
  cmd.AppendArg("300");
  base::Process process = base::LaunchProcess(cmd, base::LaunchOptions());
  ASSERT_TRUE(process.IsValid());
  int exit_code = 0;
  ASSERT_TRUE(process.WaitForExit(&exit_code));
  EXPECT_EQ(exit_code, 300);
  // A null exit code pointer is allowed.
  EXPECT_TRUE(process.WaitForExit(nullptr));
}

// Callers read GetLastError() right after a failed start. The program is
// the one named, exactly: no ".exe" is added, and a name no file can have
// is refused, also where the command line would otherwise start another
// program (a double quote ends the program element early).
TEST(LaunchProcessTest, LeavesTheLastErrorOfAFailedStart) {
  ScopedTempDir dir;
  const base::FilePath not_a_program = dir.path().Append(L"garbage.exe");
  ASSERT_TRUE(WriteStringToFile(not_a_program, "this is not a program"));
  const base::FilePath app = dir.path().Append(L"app.exe");
  ASSERT_TRUE(CopyFileTo(BinDir().Append(L"testapp.exe"), app));
  const std::wstring in_dir = dir.path().value() + L"\\";
  // A missing program in dir whose path is length characters long.
  auto of_length = [&in_dir](size_t length) {
    return in_dir + std::wstring(length - in_dir.size() - 4, L'a') + L".exe";
  };
  // clang-format off
  const struct {
    const char* name;
    std::wstring program;
    base::FilePath directory;
    DWORD error;
  } cases[] = {
      {"missing", in_dir + L"missing.exe", base::FilePath(),
       ERROR_FILE_NOT_FOUND},
      {"missing folder", in_dir + L"no such dir\\app.exe", base::FilePath(),
       ERROR_PATH_NOT_FOUND},
      {"extension left out", in_dir + L"app", base::FilePath(),
       ERROR_FILE_NOT_FOUND},
      {"not a program", not_a_program.value(), base::FilePath(),
       ERROR_BAD_EXE_FORMAT},
      {"working folder missing", app.value(), dir.path().Append(L"no such dir"),
       ERROR_DIRECTORY},
      {"quote", in_dir + L"app\" --injected.exe", base::FilePath(),
       ERROR_INVALID_NAME},
      {"quote in a folder", in_dir + L"x\" --y\\app.exe", base::FilePath(),
       ERROR_INVALID_NAME},
      {"less than", in_dir + L"a<b.exe", base::FilePath(), ERROR_INVALID_NAME},
      {"greater than", in_dir + L"a>b.exe", base::FilePath(),
       ERROR_INVALID_NAME},
      {"bar", in_dir + L"a|b.exe", base::FilePath(), ERROR_INVALID_NAME},
      {"star", in_dir + L"a*.exe", base::FilePath(), ERROR_INVALID_NAME},
      {"question mark", in_dir + L"app?.exe", base::FilePath(),
       ERROR_INVALID_NAME},
      {"tab", in_dir + L"app\t.exe", base::FilePath(), ERROR_INVALID_NAME},
      {"control character", in_dir + L"app\x1F.exe", base::FilePath(),
       ERROR_INVALID_NAME},
      {"question mark behind the long-path prefix",
       L"\\\\?\\" + in_dir + L"a?.exe", base::FilePath(), ERROR_INVALID_NAME},
      // MAX_PATH holds the terminator too: 259 characters is the longest
      // path Windows starts a program from without the long-path prefix.
      {"path of 259 characters", of_length(259), base::FilePath(),
       ERROR_FILE_NOT_FOUND},
      {"path of 260 characters", of_length(260), base::FilePath(),
       ERROR_FILENAME_EXCED_RANGE},
      {"path of 1000 characters", of_length(1000), base::FilePath(),
       ERROR_FILENAME_EXCED_RANGE},
      // The working folder is looked at first.
      {"path of 1000 characters, working folder missing", of_length(1000),
       dir.path().Append(L"no such dir"), ERROR_DIRECTORY},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    base::LaunchOptions options;
    options.current_directory = c.directory;
    ::SetLastError(0);
    base::Process process = base::LaunchProcess(
        base::CommandLine(base::FilePath(c.program)), options);
    const DWORD error = ::GetLastError();
    EXPECT_FALSE(process.IsValid());
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(process.WaitForExit(nullptr));
  }
  // Nothing was started, so app.exe never ran.
  EXPECT_FALSE(Record::Read(app).exists());
}

// A relative program resolves against this process's working folder, not
// the child's; the long-path prefix is accepted.
TEST(LaunchProcessTest, RelativeAndLongPathPrograms) {
  ScopedTempDir dir;
  const base::FilePath here = dir.path().Append(L"here");
  const base::FilePath there = dir.path().Append(L"there");
  for (const base::FilePath& folder : {here, there}) {
    ASSERT_TRUE(testing_util::CreateDirectories(folder));
    ASSERT_TRUE(CopyFileTo(BinDir().Append(L"testapp.exe"),
                           folder.Append(L"prog.exe")));
  }
  wchar_t saved[MAX_PATH * 4] = {};
  ASSERT_NE(::GetCurrentDirectoryW(MAX_PATH * 4, saved), 0u);
  ASSERT_TRUE(::SetCurrentDirectoryW(here.value().c_str()));
  base::LaunchOptions options;
  options.current_directory = there;
  base::Process relative = base::LaunchProcess(
      base::CommandLine(base::FilePath(L"prog.exe")), options);
  const DWORD error = ::GetLastError();
  ASSERT_TRUE(::SetCurrentDirectoryW(saved));
  ASSERT_TRUE(relative.IsValid()) << error;
  ASSERT_TRUE(relative.WaitForExit(nullptr));

  Record record = Record::Read(here.Append(L"prog.exe"));
  ASSERT_TRUE(record.exists());
  EXPECT_EQ(record.text(),
            "cmd=prog.exe\ncwd=" + base::WideToUTF8(there.value()) + "\n");
  EXPECT_FALSE(Record::Read(there.Append(L"prog.exe")).exists());

  const base::FilePath long_path(L"\\\\?\\" +
                                 there.Append(L"prog.exe").value());
  base::Process prefixed =
      base::LaunchProcess(base::CommandLine(long_path), base::LaunchOptions());
  ASSERT_TRUE(prefixed.IsValid()) << ::GetLastError();
  ASSERT_TRUE(prefixed.WaitForExit(nullptr));
  record = Record::Read(there.Append(L"prog.exe"));
  ASSERT_TRUE(record.exists());
  EXPECT_EQ(record.ValueOf("cmd"), base::WideToUTF8(long_path.value()));
}

// A folder in parent whose path, without the long-path prefix, is length
// characters long, in parts short enough for any file system.
base::FilePath FolderOfLength(const base::FilePath& parent, size_t length) {
  std::wstring path = parent.value();
  while (path.size() < length) {
    // Each part adds a separator and at least one character.
    const size_t left = length - path.size() - 1;
    const size_t part = left <= 100 ? left : (left < 103 ? 50 : 100);
    path += L"\\" + std::wstring(part, L'w');
  }
  return base::FilePath(path);
}

// A process keeps its working folder in a buffer of MAX_PATH characters,
// with a separator at its end and the terminator; a longer folder is
// refused with ERROR_DIRECTORY, the long-path prefix counting like any
// other characters. (Wine overran that buffer: its CreateProcessW failed at
// random, started a process without its program, or corrupted its heap.)
TEST(LaunchProcessTest, WorkingFolderMustFitInMaxPath) {
  ScopedTempDir dir;
  const base::FilePath app = dir.path().Append(L"app.exe");
  ASSERT_TRUE(CopyFileTo(BinDir().Append(L"testapp.exe"), app));
  const std::wstring prefix = L"\\\\?\\";
  // clang-format off
  const struct {
    const char* name;
    std::wstring program;  // app's path when empty
    bool prefixed;         // the folder is named with the long-path prefix
    size_t length;         // of the folder's name as given
    bool separator;        // the name ends in a separator (one of length)
    DWORD error;           // ERROR_SUCCESS: it starts there
  } cases[] = {
      {"258 characters", L"", false, 258, false, ERROR_SUCCESS},
      {"259 characters", L"", false, 259, false, ERROR_DIRECTORY},
      {"259 characters with the separator", L"", false, 259, true,
       ERROR_SUCCESS},
      {"260 characters with the separator", L"", false, 260, true,
       ERROR_DIRECTORY},
      {"258 characters with the prefix", L"", true, 258, false, ERROR_SUCCESS},
      {"259 characters with the prefix", L"", true, 259, false,
       ERROR_DIRECTORY},
      {"prefixed, 300 characters", L"", true, 300, false, ERROR_DIRECTORY},
      {"prefixed, 950 characters", L"", true, 950, false, ERROR_DIRECTORY},
      {"prefixed program, 950 characters", prefix + app.value(), true, 950,
       false, ERROR_DIRECTORY},
      // Looked at before the program.
      {"program of 1000 characters too",
       app.value() + std::wstring(1000, L'x'), true, 950, false,
       ERROR_DIRECTORY},
  };
  // clang-format on
  int made = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const base::FilePath parent =
        dir.path().Append(L"case" + std::to_wstring(++made));
    const size_t shown = c.prefixed ? prefix.size() : 0;
    ASSERT_GT(c.length, parent.value().size() + shown);
    const size_t ending = c.separator ? 1 : 0;
    const base::FilePath folder =
        FolderOfLength(parent, c.length - shown - ending);
    ASSERT_TRUE(testing_util::CreateDirectories(
        base::FilePath(prefix + folder.value())));
    base::LaunchOptions options;
    options.current_directory =
        base::FilePath((c.prefixed ? prefix : L"") + folder.value() +
                       (c.separator ? L"\\" : L""));
    ASSERT_EQ(options.current_directory.value().size(), c.length);

    ::DeleteFileW(double_record::RecordPathOf(app).value().c_str());
    DWORD error = 0;
    base::Process process = base::LaunchProcess(
        base::CommandLine(c.program.empty() ? app : base::FilePath(c.program)),
        options, &error);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(process.IsValid(), c.error == ERROR_SUCCESS);
    if (!process.IsValid()) continue;
    ASSERT_TRUE(process.WaitForExit(nullptr));
    const Record record = Record::Read(app);
    ASSERT_TRUE(record.exists());
    EXPECT_EQ(record.ValueOf("cwd"), base::WideToUTF8(folder.value()));
  }
}

TEST(ProcessTest, MoveHandsOverTheHandle) {
  base::CommandLine cmd(SystemCmd());
  cmd.AppendArg("/c");
  cmd.AppendArg("exit");
  cmd.AppendArg("4");
  base::Process first = base::LaunchProcess(cmd, base::LaunchOptions());
  ASSERT_TRUE(first.IsValid());
  const HANDLE handle = first.Handle();
  base::Process second(std::move(first));
  EXPECT_FALSE(first.IsValid());
  EXPECT_EQ(second.Handle(), handle);
  base::Process third;
  third = std::move(second);
  EXPECT_FALSE(second.IsValid());
  int exit_code = 0;
  ASSERT_TRUE(third.WaitForExit(&exit_code));
  EXPECT_EQ(exit_code, 4);
  third.Close();
  EXPECT_FALSE(third.IsValid());
  DWORD flags = 0;
  EXPECT_FALSE(::GetHandleInformation(handle, &flags));
}

}  // namespace
