// Real child processes: the test application and Wine's cmd.exe.
#include "base/process/launch.h"

#include <gtest/gtest.h>

#include <string>

#include "base/strings/utf_string_conversions.h"
#include "testing/test_util.h"

namespace {

using testing_util::BinDir;
using testing_util::CopyFileTo;
using testing_util::ReadFileToString;
using testing_util::ScopedTempDir;
using testing_util::WriteStringToFile;

base::FilePath SystemCmd() {
  wchar_t dir[MAX_PATH];
  ::GetSystemDirectoryW(dir, MAX_PATH);
  return base::FilePath(dir).Append(L"cmd.exe");
}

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

  std::string record;
  ASSERT_TRUE(ReadFileToString(base::FilePath(app.value() + L".record"), &record));
  EXPECT_EQ(record, "cmd:\"" + base::WideToUTF8(app.value()) +
                        "\" --name=\"a b\" \"plain \\\"quoted\\\"\"\ncwd:" +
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

// Callers read GetLastError() right after a failed start.
TEST(LaunchProcessTest, LeavesTheLastErrorOfAFailedStart) {
  ScopedTempDir dir;
  const base::FilePath not_a_program = dir.path().Append(L"garbage.exe");
  ASSERT_TRUE(WriteStringToFile(not_a_program, "this is not a program"));
  const struct {
    base::FilePath program;
    base::FilePath directory;
    DWORD error;
  } cases[] = {
      {dir.path().Append(L"missing.exe"), base::FilePath(), ERROR_FILE_NOT_FOUND},
      {not_a_program, base::FilePath(), ERROR_BAD_EXE_FORMAT},
      {BinDir().Append(L"testapp.exe"), dir.path().Append(L"no such dir"),
       ERROR_DIRECTORY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(base::WideToUTF8(c.program.value()));
    base::LaunchOptions options;
    options.current_directory = c.directory;
    ::SetLastError(0);
    base::Process process = base::LaunchProcess(base::CommandLine(c.program), options);
    const DWORD error = ::GetLastError();
    EXPECT_FALSE(process.IsValid());
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(process.WaitForExit(nullptr));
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
