// Which DLLs the built launcher loads, when and from where: at its start only
// kernel32 and the C runtime; every other DLL from the system folder only,
// never from its own folder or the current folder; and a DLL that cannot be
// loaded fails only what needs it, so the application starts and the
// launcher ends with 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/process/process.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "testing/doubles/event_server.h"
#include "testing/doubles/record_reader.h"
#include "testing/helpers/dll_planting.h"
#include "testing/helpers/message_box_watcher.h"
#include "testing/helpers/pe_imports.h"
#include "testing/helpers/test_installation.h"
#include "testing/helpers/test_util.h"
#include "tests/crash_report.h"
#include "tests/system_dlls.h"

namespace {

using double_record::Record;
using testing_util::BinDir;
using testing_util::ConfigValues;
using testing_util::CreateDirectories;
using testing_util::EventServer;
using testing_util::LauncherBuild;
using testing_util::PeImports;
using testing_util::ReadFileToString;
using testing_util::ScopedTempDir;
using testing_util::TestInstallation;

TEST(LauncherDllTest, LoadsAtStartOnlyKnownDlls) {
  // The shipping build and the two builds that the other tests run.
  for (const wchar_t* name :
       {L"stovrel_launcher.exe", L"stovrel_launcher_quiet.exe",
        L"stovrel_launcher_loopback.exe"}) {
    SCOPED_TRACE(base::WideToUTF8(name));
    const base::FilePath launcher = BinDir().Append(name);
    PeImports imports;
    ASSERT_TRUE(testing_util::ReadPeImports(launcher, &imports));
    const std::set<std::string> at_start =
        testing_util::LowerCaseSet(imports.at_start);
    // A DLL of the import table, and its own imports, would be looked for in
    // the launcher's folder first; Windows takes these two from its known
    // DLLs. The shell's two calls before the start load it on first use.
    EXPECT_EQ(at_start, (std::set<std::string>{"kernel32.dll", "msvcrt.dll"}));
    const std::set<std::string> delay_loaded =
        testing_util::LowerCaseSet(imports.delay_loaded);
    EXPECT_EQ(delay_loaded, system_dlls::StovrelLauncher());
    // Looked up at run time: a program that imported it would not start on a
    // system without it, where the search is restricted another way.
    const std::set<std::string> functions =
        testing_util::LowerCaseSet(imports.functions_at_start);
    EXPECT_EQ(functions.count("kernel32.dll!getprocaddress"), 1u);
    EXPECT_EQ(functions.count("kernel32.dll!setdefaultdlldirectories"), 0u);
    for (const std::string& dll : delay_loaded) {
      EXPECT_EQ(at_start.count(dll), 0u) << dll;
    }
    // One file that needs nothing but system DLLs.
    for (const auto* list : {&imports.at_start, &imports.delay_loaded}) {
      for (const std::string& dll : *list) {
        EXPECT_TRUE(testing_util::IsSystemDll(dll)) << dll;
      }
    }
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    ASSERT_TRUE(::GetFileAttributesExW(launcher.value().c_str(),
                                       GetFileExInfoStandard, &attributes));
    EXPECT_EQ(attributes.nFileSizeHigh, 0u);
    EXPECT_LT(attributes.nFileSizeLow, 1024u * 1024u);
  }
}

// The ways of a run, each with what shows that it took that way.
struct RunCase {
  const char* name;
  bool report_crash;
  // No "launcher_config.json": the error dialog, and no start.
  bool config = true;
  bool auto_run = false;
  bool version_switch = false;
  bool invoke_crash = false;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

// A tagged loopback launcher under a program name of the case's own (Wine's
// DLL overrides go by it, and other tests run launchers at the same time),
// beside "launcher_config.json", version 1.0.0 of a test application (main
// and tray), version 2.0.0 and the installer double for a switch, and the
// crash reporter double; run with "--enable_log" from a folder of its own
// as the current folder, with the event server listening.
class LauncherDllRunTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.Start()) << server_.error(); }
  void TearDown() override { EXPECT_TRUE(server_.Stop()) << server_.error(); }

  void Install(const std::string& name, const RunCase& c) {
    cwd_ = temp_.path().Append(L"cwd");
    ASSERT_TRUE(CreateDirectories(cwd_));
    program_ = base::UTF8ToWide(name) + L".exe";
    install_ = TestInstallation(temp_.path().Append(L"Stovrel"),
                                L"app_" + base::UTF8ToWide(name));
    // No uninstall key: the reporter lies in the launcher's "tray" folder.
    const std::string tag =
        std::string("{\"report_crash\": ") +
        (c.report_crash ? "true" : "false") +
        ", \"crash_reporter_app_id\": 7, "
        "\"crash_reporter_app_name\": \"stovrel\", "
        "\"reg_uninst_subkey\": \"Software\\\\StovrelNoSuchKey\"}";
    ASSERT_TRUE(
        install_.AddLauncher(LauncherBuild::kLoopback, tag.c_str(), program_));
    for (const wchar_t* version : {L"1.0.0", L"2.0.0"})
      ASSERT_TRUE(install_.AddVersion(version));
    ASSERT_TRUE(
        TestInstallation::AddCrashReporter(install_.dir().Append(L"tray")));
    const base::FilePath installer = install_.dir().Append(L"installer.exe");
    ASSERT_TRUE(TestInstallation::AddInstaller(installer));
    if (!c.config) return;
    ConfigValues config{.cur_path = L"1.0.0"};
    if (c.version_switch) {
      config.need_update = true;
      config.new_path = L"2.0.0";
      config.installer_path = installer.value();
    }
    ASSERT_TRUE(install_.WriteConfig(config));
  }

  base::FilePath AppExe(const wchar_t* version, bool tray) const {
    return tray ? install_.TrayExe(version) : install_.MainExe(version);
  }

  struct Outcome {
    DWORD exit_code = 0;
    std::vector<testing_util::SeenMessageBox> boxes;
  };

  std::wstring CommandLine(const std::vector<std::wstring>& args) const {
    base::CommandLine cmd(install_.launcher());
    cmd.AppendArgNative(L"--enable_log");
    for (const std::wstring& arg : args) cmd.AppendArgNative(arg);
    return cmd.GetCommandLineString();
  }

  // Runs the launcher with args until it and all it started (the
  // application, the installer, a reporter) have ended, closing any message
  // box it shows.
  Outcome Run(const std::vector<std::wstring>& args) {
    Outcome outcome;
    testing_util::MessageBoxWatcher watcher(::GetCurrentProcessId());
    testing_util::ScopedJob job;
    const base::Process process = testing_util::StartProcess(
        {.command_line = CommandLine(args), .working_dir = cwd_, .job = &job});
    EXPECT_TRUE(process.IsValid()) << job.error();
    if (!process.IsValid()) return outcome;
    watcher.SetProcessId(::GetProcessId(process.Handle()));
    EXPECT_TRUE(job.WaitForExit(process, &outcome.exit_code)) << job.error();
    EXPECT_TRUE(job.WaitUntilEmpty()) << job.error();
    outcome.boxes = watcher.Stop();
    return outcome;
  }

  // How many runs the application version started, as its record says.
  int AppRuns(const wchar_t* version, bool tray) const {
    return static_cast<int>(
        Record::Read(AppExe(version, tray)).ValuesOf("cwd").size());
  }

  std::string Log() const {
    std::string text;
    ReadFileToString(install_.launcher().ReplaceExtension(L"log"), &text);
    return text;
  }

  size_t Events() const { return server_.Requests().size(); }

  // Checks that a run of case c took its way: its start, box, event or
  // report, the count-th run of the case.
  void ExpectWayTaken(const RunCase& c, const Outcome& outcome, int count) {
    EXPECT_EQ(outcome.exit_code, c.invoke_crash ? 0x7A71u : 0u)
        << std::hex << outcome.exit_code;
    EXPECT_EQ(outcome.boxes.size(), c.config ? 0u : 1u);
    if (c.invoke_crash) {
      const auto report = crash_tests::ReportIn(install_.dir().Append(L"tray"));
      EXPECT_EQ(report.count("code") ? report.at("code") : "none",
                "0xc0000005");
      EXPECT_EQ(Events(), 0u);
      return;
    }
    EXPECT_EQ(Events(), static_cast<size_t>(count));
    if (!c.config) return;
    const wchar_t* version = c.version_switch ? L"2.0.0" : L"1.0.0";
    EXPECT_EQ(AppRuns(version, c.auto_run), count);
  }

  ScopedTempDir temp_;
  EventServer server_;
  TestInstallation install_;
  base::FilePath cwd_;
  std::wstring program_;
};

class LauncherPlantedDllTest : public LauncherDllRunTest,
                               public ::testing::WithParamInterface<RunCase> {};

// Every DLL that a run of the case loads, as a debugger of the run sees it
// load, is planted beside the launcher and in its current folder, with Wine
// told to prefer a file found on the search path over its own: a second run
// takes none of them, and still takes its way.
TEST_P(LauncherPlantedDllTest, TakesNoDllFromItsOwnOrTheCurrentFolder) {
  const RunCase& c = GetParam();
  Install(std::string("launcher_planted_") + c.name, c);
  std::vector<std::wstring> args;
  if (c.auto_run) args.push_back(L"--start_type=autorun");
  if (c.invoke_crash) args.push_back(L"--invoke_crash");

  std::set<std::string> loaded;
  {
    testing_util::MessageBoxWatcher watcher(::GetCurrentProcessId());
    const testing_util::ProcessResult listed = testing_util::RunListingDlls(
        CommandLine(args), cwd_,
        [&watcher](DWORD pid) { watcher.SetProcessId(pid); }, &loaded);
    ASSERT_TRUE(listed.started) << listed.error;
    ASSERT_FALSE(listed.timed_out) << listed.error;
    watcher.Stop();
  }
  // Loaded with the program: not the launcher's to choose.
  for (const std::string& known : testing_util::KnownDlls()) {
    loaded.erase(known);
  }
  // The event's TLS stack at least, and COM for the switch.
  if (!c.invoke_crash) {
    EXPECT_EQ(loaded.count("winhttp.dll"), 1u);
  }
  if (c.version_switch) {
    EXPECT_EQ(loaded.count("ole32.dll"), 1u);
  }

  const std::vector<base::FilePath> folders = {install_.dir(), cwd_};
  const auto orders = testing_util::PlantMarkerDlls(loaded, folders);
  ASSERT_EQ(orders.size(), loaded.size());
  // The first run's report goes, so that the second run must make its own.
  ::DeleteFileW(
      double_record::RecordPathOf(
          install_.dir().Append(L"tray").Append(L"zq_crash_reporter.exe"))
          .value()
          .c_str());
  {
    testing_util::ScopedDllOverrides overrides(program_, orders);
    ASSERT_TRUE(overrides.ok());
    ExpectWayTaken(c, Run(args), 2);
  }
  EXPECT_EQ(testing_util::LoadedMarkers(loaded, folders),
            std::vector<std::string>())
      << "of " << loaded.size() << " planted";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LauncherPlantedDllTest,
    ::testing::Values(
        RunCase{.name = "Ordinary", .report_crash = false},
        RunCase{.name = "AutoRun", .report_crash = false, .auto_run = true},
        RunCase{.name = "ErrorDialog", .report_crash = false, .config = false},
        RunCase{.name = "CrashReportingOn", .report_crash = true},
        RunCase{.name = "VersionSwitch",
                .report_crash = false,
                .version_switch = true},
        RunCase{.name = "Crash", .report_crash = true, .invoke_crash = true}),
    [](const auto& info) { return std::string(info.param.name); });

// A system DLL that cannot be loaded, with crash reporting off and on.
struct MissingDllCase {
  const char* dll;
  bool report_crash = false;
  // Whether the launcher can still read its command line ("--enable_log")
  // and so write its log: not without the shell or what it imports.
  bool logs = false;
  // Whether the event still goes out: not without WinHTTP or what Wine's
  // WinHTTP imports (COM, OLE automation, user32).
  bool event = false;
  // Whether the event's device identifier is empty: without the adapter
  // list and NetBIOS, no MAC address.
  bool empty_id = false;
  // A pending switch to version 2.0.0: COM, the running-application probe
  // and the elevation check before the installer and the new version.
  bool version_switch = false;
};

void PrintTo(const MissingDllCase& c, std::ostream* os) {
  *os << c.dll << (c.report_crash ? " crash reporting on" : "")
      << (c.version_switch ? " version switch" : "");
}

class LauncherMissingDllTest
    : public LauncherDllRunTest,
      public ::testing::WithParamInterface<MissingDllCase> {};

TEST_P(LauncherMissingDllTest, FailsOnlyWhatNeedsIt) {
  const MissingDllCase& c = GetParam();
  const RunCase run{.name = "",
                    .report_crash = c.report_crash,
                    .version_switch = c.version_switch};
  Install(std::string("launcher_missing_") + c.dll +
              (c.report_crash ? "_crash" : "") +
              (c.version_switch ? "_switch" : ""),
          run);
  const std::wstring dll = base::UTF8ToWide(c.dll);
  // An empty load order disables the DLL, and every DLL that imports it.
  testing_util::ScopedDllOverrides overrides(program_, {{dll, L""}});
  ASSERT_TRUE(overrides.ok());
  const Outcome outcome = Run({});

  EXPECT_EQ(outcome.exit_code, 0u) << std::hex << outcome.exit_code;
  EXPECT_EQ(AppRuns(c.version_switch ? L"2.0.0" : L"1.0.0", false), 1);
  EXPECT_TRUE(outcome.boxes.empty());
  EXPECT_TRUE(crash_tests::ReportIn(install_.dir().Append(L"tray")).empty());
  const std::string log = Log();
  if (c.logs) {
    // Each DLL that could not be loaded once, however many operations
    // needed it.
    static const std::string kLine = "Cannot load ";
    std::vector<std::string> dlls;
    for (size_t at = log.find(kLine); at != std::string::npos;
         at = log.find(kLine, at + 1)) {
      const size_t start = at + kLine.size();
      dlls.push_back(log.substr(start, log.find(' ', start) - start));
    }
    EXPECT_FALSE(dlls.empty()) << log;
    const std::set<std::string> distinct(dlls.begin(), dlls.end());
    EXPECT_EQ(distinct.size(), dlls.size()) << log;
  }
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), c.event ? 1u : 0u) << log;
  if (c.event) {
    EXPECT_EQ(
        requests[0].body.find("\"user_unique_id\":\"\"") != std::string::npos,
        c.empty_id)
        << requests[0].body;
  }
}

const MissingDllCase kMissingDllCases[] = {
    MissingDllCase{.dll = "winhttp", .logs = true},
    MissingDllCase{.dll = "winhttp", .report_crash = true, .logs = true},
    MissingDllCase{
        .dll = "iphlpapi", .logs = true, .event = true, .empty_id = true},
    MissingDllCase{.dll = "iphlpapi",
                   .report_crash = true,
                   .logs = true,
                   .event = true,
                   .empty_id = true},
    // The stand-in adapter answers: NetBIOS is not asked.
    MissingDllCase{.dll = "netapi32", .report_crash = true, .event = true},
    MissingDllCase{.dll = "ole32", .logs = true},
    MissingDllCase{.dll = "ole32", .report_crash = true, .logs = true},
    MissingDllCase{.dll = "ole32", .logs = true, .version_switch = true},
    MissingDllCase{.dll = "oleaut32", .report_crash = true, .logs = true},
    MissingDllCase{.dll = "shell32", .report_crash = true, .event = true},
    MissingDllCase{.dll = "user32", .report_crash = true},
    MissingDllCase{.dll = "user32", .version_switch = true},
    MissingDllCase{.dll = "advapi32", .version_switch = true},
};

INSTANTIATE_TEST_SUITE_P(
    Dlls, LauncherMissingDllTest, ::testing::ValuesIn(kMissingDllCases),
    [](const auto& info) {
      return std::string(info.param.dll) +
             (info.param.report_crash ? "_CrashReportingOn" : "") +
             (info.param.version_switch ? "_VersionSwitch" : "");
    });

// A DLL added to the launcher's system DLLs needs its case above.
TEST(LauncherDllTest, EverySystemDllHasAnUnloadableCase) {
  std::set<std::string> covered;
  for (const MissingDllCase& c : kMissingDllCases)
    covered.insert(std::string(c.dll) + ".dll");
  EXPECT_EQ(covered, system_dlls::StovrelLauncher());
}

}  // namespace
