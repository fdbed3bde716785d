/*
 * Lays out a launcher installation piece by piece inside a test's folder. Each Add step makes the
 * folders it needs and copies a built program from BinDir() into place. WriteConfig builds
 * launcher_config.json text by hand, so key order and left-out keys stay under the test's control.
 * Every step returns a gtest AssertionResult naming the path that failed, so ASSERT_TRUE reports
 * it directly.
 */
#include "testing/helpers/test_installation.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "base/strings/utf_string_conversions.h"
#include "testing/helpers/tag_stamper.h"
#include "testing/helpers/test_util.h"

namespace testing_util {
namespace {

std::string Utf8(const base::FilePath& path) {
  return base::WideToUTF8(path.value());
}

// A copy of the built program named built at to, making its folder.
::testing::AssertionResult CopyBuilt(const wchar_t* built,
                                     const base::FilePath& to) {
  // The folder is made first, so a deep target such as 1.2.0\tray\app_tray.exe can be copied in
  // one step.
  if (!CreateDirectories(to.DirName())) {
    return ::testing::AssertionFailure()
           << "cannot make the folder " << Utf8(to.DirName());
  }
  const base::FilePath from = BinDir().Append(built);
  if (!CopyFileTo(from, to)) {
    return ::testing::AssertionFailure()
           << "cannot copy " << Utf8(from) << " to " << Utf8(to);
  }
  return ::testing::AssertionSuccess();
}

std::string JsonString(const std::wstring& text) {
  // Dumping a JSON string adds the quotes and escapes, so the path C:\a becomes "C:\\a" and the
  // file stays valid JSON.
  return nlohmann::json(base::WideToUTF8(text)).dump();
}

}  // namespace

std::wstring AppNameForTest(std::wstring_view prefix, int number) {
  // This must run inside a test, where current_test_info() is set. For example, prefix app_, test
  // Starts and number 1 give app_Starts_1.
  return std::wstring(prefix) +
         base::UTF8ToWide(
             ::testing::UnitTest::GetInstance()->current_test_info()->name()) +
         L"_" + std::to_wstring(number);
}

TestInstallation::TestInstallation(const base::FilePath& dir,
                                   std::wstring app_name)
    : dir_(dir),
      app_name_(std::move(app_name)),
      launcher_(dir.Append(L"stovrel_launcher.exe")) {}

std::string TestInstallation::app_name_utf8() const {
  return base::WideToUTF8(app_name_);
}

::testing::AssertionResult TestInstallation::AddLauncher(
    LauncherBuild build, const char* tag, std::wstring_view file_name) {
  // The path changes before the copy, so after a failure launcher() already names the path that
  // was attempted.
  launcher_ = dir_.Append(file_name);
  const base::FilePath built =
      build == LauncherBuild::kQuiet
          ? BuiltLauncher()
          : BinDir().Append(L"stovrel_launcher_loopback.exe");
  if (!CreateDirectories(dir_) || !CopyWithTag(built, launcher_, tag)) {
    return ::testing::AssertionFailure()
           << "cannot copy " << Utf8(built) << " to " << Utf8(launcher_)
           << (tag ? std::string(" with the tag ") + tag : "");
  }
  return ::testing::AssertionSuccess();
}

base::FilePath TestInstallation::ConfigPath() const {
  return dir_.Append(L"launcher_config.json");
}

::testing::AssertionResult TestInstallation::WriteConfig(
    const ConfigValues& values) const {
  // Keys go out in a fixed order, with app_name and cur_path always present and the rest only when
  // set. For example, {.cur_path = L"1.2.0"} with app name app_X_1 gives {"app_name": "app_X_1",
  // "cur_path": "1.2.0"}.
  std::string text =
      "{\"app_name\": " + JsonString(values.app_name.value_or(app_name_)) +
      ", \"cur_path\": " + JsonString(values.cur_path);
  if (values.mid_path)
    text += ", \"mid_path\": " + JsonString(*values.mid_path);
  if (values.need_update) {
    text += std::string(", \"need_update\": ") +
            (*values.need_update ? "true" : "false");
  }
  if (values.new_path)
    text += ", \"new_path\": " + JsonString(*values.new_path);
  if (values.installer_path)
    text += ", \"installer_path\": " + JsonString(*values.installer_path);
  return WriteConfigText(text + "}");
}

::testing::AssertionResult TestInstallation::WriteConfigText(
    std::string_view text) const {
  if (!CreateDirectories(dir_) ||
      !WriteStringToFile(ConfigPath(), std::string(text))) {
    return ::testing::AssertionFailure()
           << "cannot write " << Utf8(ConfigPath());
  }
  return ::testing::AssertionSuccess();
}

base::FilePath TestInstallation::MainExe(std::wstring_view version) const {
  // For example, folder D, version 1.2.0 and app app_X_1 give D\1.2.0\app_X_1.exe. A version of
  // versions\1.2.0 only adds a folder level.
  return dir_.Append(version).Append(app_name_ + L".exe");
}

base::FilePath TestInstallation::TrayExe(std::wstring_view version) const {
  return dir_.Append(version).Append(L"tray").Append(app_name_ + L"_tray.exe");
}

::testing::AssertionResult TestInstallation::AddMain(
    std::wstring_view version) const {
  return AddTestApp(MainExe(version));
}

::testing::AssertionResult TestInstallation::AddTray(
    std::wstring_view version) const {
  return AddTestApp(TrayExe(version));
}

::testing::AssertionResult TestInstallation::AddVersion(
    std::wstring_view version) const {
  ::testing::AssertionResult main = AddMain(version);
  // The tray is added only once the main program is in place. Otherwise the main program's
  // failure, with its own message, is returned.
  return main ? AddTray(version) : main;
}

::testing::AssertionResult TestInstallation::AddInstaller(
    const base::FilePath& path) {
  return CopyBuilt(L"installer_double.exe", path);
}

::testing::AssertionResult TestInstallation::AddCrashReporter(
    const base::FilePath& folder) {
  return CopyBuilt(L"zq_crash_reporter.exe",
                   folder.Append(L"zq_crash_reporter.exe"));
}

::testing::AssertionResult TestInstallation::AddTestApp(
    const base::FilePath& path) {
  return CopyBuilt(L"testapp.exe", path);
}

}  // namespace testing_util
