#ifndef TESTS_VERSION_SWITCH_FIXTURE_H_
#define TESTS_VERSION_SWITCH_FIXTURE_H_

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/files/file_path.h"
#include "base/process/process.h"
#include "testing/doubles/event_server.h"
#include "testing/helpers/message_box_watcher.h"
#include "testing/helpers/test_installation.h"
#include "testing/helpers/test_util.h"

namespace version_switch_test {

// What the test application recorded about its first run.
struct AppRun {
  std::wstring raw_command_line;
  std::wstring working_dir;
  // "1" or "0": whether the file it was told to watch existed when it
  // started; empty when it watched none.
  std::string watched;
};

// One run of the installer double: "cmd", "cwd", "watched" (whether the
// file watched for its verb existed when the run started).
using InstallerRun = std::map<std::string, std::string>;

// A fresh installation per case with the loopback launcher, a pending
// switch from cur_version to "1.3.0" and the installer double in a folder
// whose name holds a blank; the local event server receives the events.
class VersionSwitchTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // A new installation folder. tag null: the launcher carries none.
  void NewInstall(const char* tag = nullptr,
                  const std::wstring& cur_version = L"1.2.0");
  // Writes "launcher_config.json" with the pending switch.
  void WriteConfig();
  // The application double as the main or tray executable of version.
  void InstallApp(const std::wstring& version, bool tray);
  void InstallInstaller();
  // Names the installer at path from here on (written by WriteConfig, put
  // there by InstallInstaller); each new installation starts with
  // "<installation>\installer dir\setup.exe".
  void SetInstaller(const base::FilePath& path) { installer_ = path; }
  // Lines of the installer double's behaviour file.
  void SetInstallerBehaviour(const std::string& lines);
  // Makes the application double at exe record whether file existed when
  // it started (AppRun::watched).
  void WatchFromApp(const base::FilePath& exe, const base::FilePath& file);

  base::FilePath Launcher() const;
  base::FilePath Installer() const;
  base::FilePath MainExe(const std::wstring& version) const;
  base::FilePath TrayExe(const std::wstring& version) const;
  // What the installer double creates as the last act of a before-launch
  // run, just before it exits.
  base::FilePath BeforeLaunchDone() const;

  // The launcher's whole command line with args.
  std::wstring LauncherCommandLine(const std::vector<std::wstring>& args) const;
  // Runs the launcher elevated (as every Wine process is) to its end and
  // waits until every process it started has ended too, closing any
  // message box it shows; returns what boxes it showed. The exit code must
  // be 0. A launcher that has not ended after 60 s fails the test and is
  // ended with all it started.
  std::vector<testing_util::SeenMessageBox> RunLauncher(
      const std::vector<std::wstring>& args);
  // The same for a launcher that is not elevated. The elevation service is
  // not waited for; under Wine the installer runs it starts are, being in
  // the launcher's job as the service is.
  std::vector<testing_util::SeenMessageBox> RunLauncherNotElevated(
      const std::vector<std::wstring>& args);

  // The first run of exe, waited for; false, failing the test, when it
  // never recorded one.
  static bool WaitForAppRun(const base::FilePath& exe, AppRun* run);
  // Whether exe ran at all during the last run of the launcher, whose
  // processes had all ended by then: a run would have left its record.
  bool EverRan(const base::FilePath& exe) const;
  // The installer's runs once at least count of them have recorded; fails
  // the test when fewer recorded in time.
  std::vector<InstallerRun> WaitForInstallerRuns(size_t count) const;

  // The params of the one event that the current installation's launcher
  // sent, as the event carries them; fails the test when it sent none or
  // more.
  std::string OnlyEventParamsText() const;
  // The same params parsed.
  nlohmann::json OnlyEventParams() const;
  // Where the server writes that event once it arrives.
  base::FilePath NextRequestFile() const;
  // The launcher's log ("enable_log").
  std::string Log() const;

  testing_util::EventServer server_;
  testing_util::ScopedTempDir temp_;
  int installs_ = 0;
  testing_util::TestInstallation install_;
  base::FilePath installer_;
  std::wstring cur_version_;
  // Events the server had received before the current installation.
  size_t events_before_ = 0;

 private:
  std::vector<testing_util::SeenMessageBox> RunLauncherWithToken(
      const std::vector<std::wstring>& args, HANDLE token);

  // Whether the launcher's processes of the last run all ended.
  bool tree_ended_ = false;
};

}  // namespace version_switch_test

#endif  // TESTS_VERSION_SWITCH_FIXTURE_H_
