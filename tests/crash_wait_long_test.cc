// The crash hand-off's full wait for a reporter that never signals: a
// minute, so it runs only when STOVREL_LONG_TESTS=1 is set and is skipped
// otherwise.
#include <gtest/gtest.h>

#include "testing/helpers/tag_stamper.h"
#include "testing/helpers/test_installation.h"
#include "testing/helpers/test_util.h"
#include "tests/crash_report.h"

namespace {

TEST(CrashHandOffLongTest, ReporterThatNeverSignalsCostsTheFullWait) {
  if (testing_util::GetEnv(L"STOVREL_LONG_TESTS") != L"1")
    GTEST_SKIP() << "set STOVREL_LONG_TESTS=1 to wait the full 60 s";
  testing_util::ScopedTempDir temp;
  // Crash reporting on, and no installed version: the reporter is looked
  // for in the launcher's "tray" folder.
  base::FilePath launcher;
  ASSERT_TRUE(testing_util::StampLauncherCopy(
      temp.path(),
      R"({"report_crash": true, "reg_uninst_rootkey": 0,
          "reg_uninst_subkey": "Software\\StovrelNoSuchApplication"})",
      {}, &launcher));
  const base::FilePath tray = temp.path().Append(L"tray");
  ASSERT_TRUE(testing_util::TestInstallation::AddCrashReporter(tray));
  // It records the crash and exits at once, without signalling.
  ASSERT_TRUE(testing_util::WriteStringToFile(
      tray.Append(L"zq_crash_reporter.exe.behaviour"), "no_signal=1"));

  const ULONGLONG start = ::GetTickCount64();
  const testing_util::ProcessResult result = testing_util::RunProcess(
      {.command_line = L"\"" + launcher.value() + L"\" --invoke_crash",
       .working_dir = temp.path(),
       .timeout_ms = 120000});
  const ULONGLONG elapsed = ::GetTickCount64() - start;
  ASSERT_TRUE(result.started);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0x7A71u);
  // The reporter ran, and its end did not end the wait.
  EXPECT_FALSE(crash_tests::ReportIn(tray).empty());
  EXPECT_GE(elapsed, 60000u);
}

}  // namespace
