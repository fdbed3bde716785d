// Which DLLs the built launcher loads, when and from where: at its start only
// what its way to the application's start calls; every other DLL on first
// use, from the system folder only; and a DLL that cannot be loaded ends the
// run in a defined way, after the application has started.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cwchar>
#include <set>
#include <string>

#include "base/strings/utf_string_conversions.h"
#include "testing/pe_imports.h"
#include "testing/tag_stamper.h"
#include "testing/test_util.h"
#include "tests/crash_report.h"

namespace {

using testing_util::BinDir;
using testing_util::CopyFileTo;
using testing_util::CreateDirectories;
using testing_util::PeImports;
using testing_util::ReadFileToString;
using testing_util::ScopedTempDir;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(c));
  return text;
}

TEST(LauncherDllTest, LoadsAtStartOnlyWhatItsStartCalls) {
  // The shipping build and the two builds that the other tests run.
  for (const wchar_t* name :
       {L"stovrel_launcher.exe", L"stovrel_launcher_quiet.exe",
        L"stovrel_launcher_loopback.exe"}) {
    SCOPED_TRACE(base::WideToUTF8(name));
    const base::FilePath launcher = BinDir().Append(name);
    PeImports imports;
    ASSERT_TRUE(testing_util::ReadPeImports(launcher, &imports));
    std::set<std::string> at_start;
    for (const std::string& dll : imports.at_start) at_start.insert(Lower(dll));
    // Splitting the command line and the AppUserModelID need shell32;
    // everything else before the start is kernel32 and the C runtime.
    EXPECT_EQ(at_start, (std::set<std::string>{"kernel32.dll", "msvcrt.dll",
                                               "shell32.dll"}));
    EXPECT_FALSE(imports.delay_loaded.empty());
    for (const std::string& dll : imports.delay_loaded) {
      EXPECT_EQ(at_start.count(Lower(dll)), 0u) << dll;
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

// A DLL override of Wine for one program name (the prefix's
// AppDefaults\<name>\DllOverrides), removed afterwards. Wine reads the
// environment's overrides from the host side, which a Windows program cannot
// change for its children; the registry it reads at every process start.
class ScopedDllOverride {
 public:
  ScopedDllOverride(const std::wstring& program, const wchar_t* dll,
                    const wchar_t* load_order)
      : key_(L"Software\\Wine\\AppDefaults\\" + program) {
    const std::wstring overrides = key_ + L"\\DllOverrides";
    ok_ = ::RegSetKeyValueW(
              HKEY_CURRENT_USER, overrides.c_str(), dll, REG_SZ, load_order,
              static_cast<DWORD>((std::wcslen(load_order) + 1) *
                                 sizeof(wchar_t))) == ERROR_SUCCESS;
  }
  ~ScopedDllOverride() { ::RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str()); }
  ScopedDllOverride(const ScopedDllOverride&) = delete;
  ScopedDllOverride& operator=(const ScopedDllOverride&) = delete;
  bool ok() const { return ok_; }

 private:
  std::wstring key_;
  bool ok_ = false;
};

// A tagged launcher under a name of the test's own (DLL overrides go by the
// program's name, and other tests run launchers at the same time), beside
// "launcher_config.json" and version 1.0.0 of a test application of the same
// name; run with "--enable_log".
class LauncherDllRunTest : public ::testing::Test {
 protected:
  void Install(const std::string& tag, const std::string& name) {
    dir_ = temp_.path().Append(L"Stovrel");
    ASSERT_TRUE(CreateDirectories(dir_));
    program_ = base::UTF8ToWide(name) + L".exe";
    launcher_ = dir_.Append(program_);
    ASSERT_TRUE(testing_util::CopyAndStampTag(testing_util::BuiltLauncher(),
                                              launcher_, tag));
    const std::string app = "app_" + name;
    ASSERT_TRUE(testing_util::WriteStringToFile(
        dir_.Append(L"launcher_config.json"),
        "{\"app_name\": \"" + app + "\", \"cur_path\": \"1.0.0\"}"));
    app_exe_ = dir_.Append(L"1.0.0").Append(base::UTF8ToWide(app) + L".exe");
    ASSERT_TRUE(CreateDirectories(app_exe_.DirName()));
    ASSERT_TRUE(CopyFileTo(BinDir().Append(L"testapp.exe"), app_exe_));
  }

  // Runs the launcher with Wine's load order for dll set to load_order for
  // this launcher alone, until it and all it started (the application, a
  // reporter) have ended.
  testing_util::ProcessResult RunWithDllOverride(const wchar_t* dll,
                                                 const wchar_t* load_order) {
    ScopedDllOverride override(program_, dll, load_order);
    EXPECT_TRUE(override.ok());
    const auto result = testing_util::RunProcessTree(
        L"\"" + launcher_.value() + L"\" --enable_log", dir_);
    EXPECT_TRUE(result.started) << result.error;
    EXPECT_FALSE(result.timed_out) << result.error;
    return result;
  }

  bool AppStarted() const {
    const base::FilePath record(app_exe_.value() + L".record");
    return testing_util::WaitFor([&] {
      std::string text;
      return ReadFileToString(record, &text) &&
             text.find("\ncwd:") != std::string::npos;
    });
  }

  std::string Log() const {
    std::string text;
    ReadFileToString(launcher_.ReplaceExtension(L"log"), &text);
    return text;
  }

  ScopedTempDir temp_;
  base::FilePath dir_;
  std::wstring program_;
  base::FilePath launcher_;
  base::FilePath app_exe_;
};

// The event's WinHTTP is the first DLL the launcher needs after the start.
struct MissingDllCase {
  const char* name;
  bool report_crash;
  DWORD exit_code;
};

void PrintTo(const MissingDllCase& c, std::ostream* os) { *os << c.name; }

class LauncherMissingDllTest
    : public LauncherDllRunTest,
      public ::testing::WithParamInterface<MissingDllCase> {};

TEST_P(LauncherMissingDllTest, EndsInTheDelayLoadExceptionAfterTheStart) {
  const MissingDllCase& c = GetParam();
  // No uninstall key: the reporter lies in the launcher's "tray" folder.
  Install(std::string("{\"report_crash\": ") +
              (c.report_crash ? "true" : "false") +
              ", \"crash_reporter_app_id\": 7, "
              "\"crash_reporter_app_name\": \"stovrel\", "
              "\"reg_uninst_subkey\": \"Software\\\\StovrelNoSuchKey\"}",
          std::string("launcher_missing_dll_") + c.name);
  const base::FilePath tray = dir_.Append(L"tray");
  ASSERT_TRUE(CreateDirectories(tray));
  ASSERT_TRUE(CopyFileTo(BinDir().Append(L"zq_crash_reporter.exe"),
                         tray.Append(L"zq_crash_reporter.exe")));

  // An empty load order disables the DLL.
  const auto result = RunWithDllOverride(L"winhttp", L"");
  ASSERT_TRUE(result.started);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, c.exit_code) << std::hex << result.exit_code;
  EXPECT_TRUE(AppStarted());
  EXPECT_NE(Log().find("Cannot load winhttp.dll from the system folder: "),
            std::string::npos)
      << Log();
  EXPECT_NE(Log().find("(0x7E)"), std::string::npos) << Log();

  const auto report = crash_tests::ReportIn(tray);
  if (c.report_crash) {
    ASSERT_FALSE(report.empty()) << "the reporter did not run";
    EXPECT_EQ(report.at("code"), "0xc06d007e");
  } else {
    EXPECT_TRUE(report.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    CrashReporting, LauncherMissingDllTest,
    ::testing::Values(
        // The system's course: the exception code is the exit code.
        MissingDllCase{"Off", false, 0xC06D007Eu},
        MissingDllCase{"On", true, 0x7A71u}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LauncherDllRunTest, NeverTakesASystemDllFromItsOwnFolder) {
  Install("{}", "launcher_planted_dll");
  // With native DLLs first, a plain load by name takes this file, which lies
  // first on the default search path (a launcher that imports WinHTTP at
  // start does).
  ASSERT_TRUE(CopyFileTo(BinDir().Append(L"planted_dll.dll"),
                         dir_.Append(L"winhttp.dll")));
  const auto result = RunWithDllOverride(L"winhttp", L"native,builtin");
  ASSERT_TRUE(result.started);
  EXPECT_EQ(result.exit_code, 0u) << std::hex << result.exit_code;
  EXPECT_TRUE(AppStarted());
  EXPECT_EQ(
      ::GetFileAttributesW(dir_.Append(L"winhttp.dll.loaded").value().c_str()),
      INVALID_FILE_ATTRIBUTES);
  // WinHTTP was loaded, from the system folder: its request was ready to go
  // (to where nothing listens).
  EXPECT_NE(Log().find("Request data: "), std::string::npos) << Log();
}

}  // namespace
