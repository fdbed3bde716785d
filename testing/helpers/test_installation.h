#ifndef TESTING_HELPERS_TEST_INSTALLATION_H_
#define TESTING_HELPERS_TEST_INSTALLATION_H_

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/files/file_path.h"

namespace testing_util {

// The builds of the launcher that tests install, which differ only in their
// event hosts (README, "Build settings").
enum class LauncherBuild {
  kQuiet,     // stovrel_launcher_quiet.exe: 127.0.0.2, where nothing listens
  kLoopback,  // stovrel_launcher_loopback.exe: the local event server
};

// "<prefix><name of the running test>_<number>": an application name of the
// test's own, since launchers of one application name exclude each other
// and tests run in parallel.
std::wstring AppNameForTest(std::wstring_view prefix, int number);

// The keys of "launcher_config.json" that a test sets; a key left unset is
// not written. Written in this order, as {"key": value, ...}. (Initialised,
// so that designated initialisers may leave keys out.)
struct ConfigValues {
  // Unset: the installation's application name.
  std::optional<std::wstring> app_name = std::nullopt;
  std::wstring cur_path = std::wstring();
  std::optional<std::wstring> mid_path = std::nullopt;
  std::optional<bool> need_update = std::nullopt;
  std::optional<std::wstring> new_path = std::nullopt;
  std::optional<std::wstring> installer_path = std::nullopt;
};

// A launcher installation as the installer lays it out, in a folder of the
// test's own: the launcher, "launcher_config.json", each version's main
// program "<version>\<app>.exe" and tray program
// "<version>\tray\<app>_tray.exe" (copies of the test application, which
// record their runs), the installer double and the crash reporter double.
// Nothing is there until the test adds it, so a test lays out exactly the
// installation, whole or broken, that its case needs. Each step makes the
// folders it needs and says what failed:
//
//   TestInstallation install(temp.path(), AppNameForTest(L"app_", 1));
//   ASSERT_TRUE(install.AddLauncher());
//   ASSERT_TRUE(install.WriteConfig({.cur_path = L"1.2.0"}));
//   ASSERT_TRUE(install.AddVersion(L"1.2.0"));
class TestInstallation {
 public:
  // None yet: for a fixture that lays out a new one for each case.
  TestInstallation() = default;
  TestInstallation(const base::FilePath& dir, std::wstring app_name);

  const base::FilePath& dir() const { return dir_; }
  const std::wstring& app_name() const { return app_name_; }
  std::string app_name_utf8() const;

  // Copies build into the folder as file_name, stamped with tag unless it
  // is null (testing/helpers/tag_stamper.h); launcher() is that copy from
  // then on.
  ::testing::AssertionResult AddLauncher(
      LauncherBuild build = LauncherBuild::kQuiet, const char* tag = nullptr,
      std::wstring_view file_name = L"stovrel_launcher.exe");
  // Where the launcher is, or goes: "stovrel_launcher.exe" until
  // AddLauncher names another.
  const base::FilePath& launcher() const { return launcher_; }

  base::FilePath ConfigPath() const;
  // "launcher_config.json" from values, the strings as JSON strings.
  ::testing::AssertionResult WriteConfig(const ConfigValues& values) const;
  // "launcher_config.json" as text, for the files a launcher must refuse.
  ::testing::AssertionResult WriteConfigText(std::string_view text) const;

  // The programs of version, a folder below the installation ("1.2.0", or
  // "versions\1.2.0" below a mid path).
  base::FilePath MainExe(std::wstring_view version) const;
  base::FilePath TrayExe(std::wstring_view version) const;
  ::testing::AssertionResult AddMain(std::wstring_view version) const;
  ::testing::AssertionResult AddTray(std::wstring_view version) const;
  // Both.
  ::testing::AssertionResult AddVersion(std::wstring_view version) const;

  // The installer double at path, which "installer_path" names (inside the
  // installation or not).
  static ::testing::AssertionResult AddInstaller(const base::FilePath& path);
  // The crash reporter double in folder, under the name the crash handler
  // looks for.
  static ::testing::AssertionResult AddCrashReporter(
      const base::FilePath& folder);
  // A copy of the test application at path, under any name (where the
  // launcher must not start it, say).
  static ::testing::AssertionResult AddTestApp(const base::FilePath& path);

 private:
  base::FilePath dir_;
  std::wstring app_name_;
  base::FilePath launcher_;
};

}  // namespace testing_util

#endif  // TESTING_HELPERS_TEST_INSTALLATION_H_
