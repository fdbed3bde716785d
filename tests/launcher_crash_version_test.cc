// The installed version that the launcher's crash reporting reads from the
// registry, as the reporter of a real crash of the built launcher sees it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "testing/helpers/tag_stamper.h"
#include "testing/helpers/test_installation.h"
#include "testing/helpers/test_util.h"
#include "tests/crash_report.h"

namespace {

// A "DisplayVersion" stored as REG_EXPAND_SZ is expanded in the launcher's
// environment: the version's own folder holds the reporter that runs, and
// the reporter is told the expanded text.
TEST(LauncherCrashVersionTest, ExpandableVersionIsExpanded) {
  testing_util::ScopedRegistryKey key(HKEY_CURRENT_USER,
                                      L"Software\\StovrelLauncherVersionTest");
  ASSERT_TRUE(key.SetString(L"DisplayVersion", REG_EXPAND_SZ,
                            L"%STOVREL_TEST_VERSION%"));

  testing_util::ScopedTempDir temp;
  base::FilePath launcher;
  ASSERT_TRUE(testing_util::StampLauncherCopy(
      temp.path(),
      R"({"report_crash": true, "reg_uninst_rootkey": 0, "reg_uninst_subkey": ")" +
          crash_tests::JsonEscaped(key.subkey()) + "\"}",
      {}, &launcher));
  const base::FilePath expanded = temp.path().Append(L"4.5.6").Append(L"tray");
  // A folder named with the stored text itself must not be used.
  const base::FilePath unexpanded =
      temp.path().Append(L"%STOVREL_TEST_VERSION%").Append(L"tray");
  for (const base::FilePath& tray : {expanded, unexpanded}) {
    ASSERT_TRUE(testing_util::TestInstallation::AddCrashReporter(tray));
  }

  // Until the launcher and the reporter it started have ended: a reporter
  // of the wrong folder would have left its record by then.
  const auto result = testing_util::RunProcess(
      {.command_line = L"\"" + launcher.value() + L"\" --invoke_crash",
       .working_dir = temp.path(),
       .environment = {{L"STOVREL_TEST_VERSION", L"4.5.6"}},
       .wait_for_tree = true});
  ASSERT_FALSE(result.timed_out) << result.error;
  EXPECT_EQ(result.exit_code, 0x7A71u) << std::hex << result.exit_code;
  const auto report = crash_tests::ReportIn(expanded);
  ASSERT_FALSE(report.empty()) << "the version's reporter did not run";
  EXPECT_EQ(report.at("crash_report_app_version"), "4.5.6");
  EXPECT_TRUE(crash_tests::ReportIn(unexpanded).empty());
}

}  // namespace
