// The real launcher's crash reporting: a tagged copy of stovrel_launcher.exe
// run with "--invoke_crash", the installed version in the test prefix's
// registry and the reporter double in the version's tray folder.
#include <windows.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "base/scoped_generic.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/utf_string_conversions.h"
#include "testing/helpers/listed_adapters.h"
#include "testing/helpers/tag_stamper.h"
#include "testing/helpers/test_installation.h"
#include "testing/helpers/test_util.h"
#include "tests/crash_report.h"

namespace {

using crash_tests::ReportIn;
using testing_util::CreateDirectories;
using testing_util::ReadFileToString;
using testing_util::ScopedRegistryKey;
using testing_util::ScopedTempDir;

// Below it each test makes an uninstall key of its own, under HKCU or HKLM.
constexpr wchar_t kUninstallParent[] = L"Software\\StovrelLauncherCrashTest";

bool SetVersion(ScopedRegistryKey& key, const std::wstring& version,
                DWORD type = REG_SZ) {
  return key.SetString(L"DisplayVersion", type, version);
}

std::string Tag(bool report_crash, int rootkey, const ScopedRegistryKey& key) {
  return std::string("{\"report_crash\": ") +
         (report_crash ? "true" : "false") +
         ", \"crash_reporter_app_id\": 5150, "
         "\"crash_reporter_app_name\": \"stovrel_shell\", "
         "\"reg_uninst_rootkey\": " +
         std::to_string(rootkey) + ", \"reg_uninst_subkey\": \"" +
         crash_tests::JsonEscaped(key.subkey()) + "\"}";
}

struct CryptProviderTraits {
  static HCRYPTPROV InvalidValue() { return 0; }
  static bool IsValid(HCRYPTPROV provider) { return provider != 0; }
  static void Free(HCRYPTPROV provider) { ::CryptReleaseContext(provider, 0); }
};
struct CryptHashTraits {
  static HCRYPTHASH InvalidValue() { return 0; }
  static bool IsValid(HCRYPTHASH hash) { return hash != 0; }
  static void Free(HCRYPTHASH hash) { ::CryptDestroyHash(hash); }
};

// The device identifier of this machine as Wine shows it, derived here
// without the device-identity code: the MD5 digest (the system's) of the
// MAC text of the first adapter with a gateway; Wine's drives answer with
// no serial, model or firmware, so nothing follows it. Empty, with the
// reason in error, when there is no such adapter or no digest.
std::string ExpectedDeviceId(std::string* error) {
  const std::string mac = testing_util::FirstGatewayAdapterMacText(error);
  if (mac.empty()) return "";
  base::ScopedGeneric<HCRYPTPROV, CryptProviderTraits> provider;
  base::ScopedGeneric<HCRYPTHASH, CryptHashTraits> hash;
  BYTE digest[16];
  DWORD digest_size = sizeof(digest);
  if (!::CryptAcquireContextW(provider.receive(), nullptr, nullptr,
                              PROV_RSA_FULL, CRYPT_VERIFYCONTEXT) ||
      !::CryptCreateHash(provider.get(), CALG_MD5, 0, 0, hash.receive()) ||
      !::CryptHashData(hash.get(), reinterpret_cast<const BYTE*>(mac.data()),
                       static_cast<DWORD>(mac.size()), 0) ||
      !::CryptGetHashParam(hash.get(), HP_HASHVAL, digest, &digest_size, 0)) {
    *error =
        "MD5 through CryptoAPI failed: " + std::to_string(::GetLastError());
    return "";
  }
  return base::HexEncodeLower(digest, sizeof(digest));
}

struct Installation {
  ScopedTempDir temp;
  base::FilePath dir;  // the launcher's folder
  base::FilePath launcher;

  Installation() : dir(temp.path().Append(L"Stovrel")) {
    EXPECT_TRUE(CreateDirectories(dir));
  }
  void PlaceReporter(const base::FilePath& folder) {
    ASSERT_TRUE(testing_util::TestInstallation::AddCrashReporter(folder));
  }
  // Runs the launcher until it and the reporter it may start have ended:
  // by then a reporter that ran has left its record.
  testing_util::ProcessResult Crash() {
    const auto result = testing_util::RunProcess(
        {.command_line = L"\"" + launcher.value() + L"\" --invoke_crash",
         .working_dir = dir,
         .wait_for_tree = true});
    EXPECT_TRUE(result.started) << result.error;
    EXPECT_FALSE(result.timed_out) << result.error;
    return result;
  }
};

TEST(LauncherCrashTest, InvokeCrashReachesTheVersionsReporter) {
  ScopedRegistryKey key(HKEY_CURRENT_USER, kUninstallParent);
  ASSERT_TRUE(SetVersion(key, L"2.3.4"));
  Installation install;
  ASSERT_TRUE(testing_util::StampLauncherCopy(install.dir, Tag(true, 0, key),
                                              {}, &install.launcher));
  const base::FilePath tray = install.dir.Append(L"2.3.4").Append(L"tray");
  install.PlaceReporter(tray);

  std::string error;
  const std::string expected_device = ExpectedDeviceId(&error);
  ASSERT_FALSE(expected_device.empty()) << error;

  const auto result = install.Crash();
  EXPECT_EQ(result.exit_code, 0x7A71u) << std::hex << result.exit_code;

  const auto report = ReportIn(tray);
  ASSERT_FALSE(report.empty()) << "the reporter did not run";
  EXPECT_TRUE(std::regex_match(
      report.at("command_line"),
      std::regex(
          "/crash:[0-9]+:[0-9]+:[0-9A-F]{16}:[0-9A-F]{16}:[0-9A-F]{16}")))
      << report.at("command_line");
  EXPECT_EQ(report.at("handle_is_process"), "1");
  EXPECT_EQ(report.at("thread_in_process"), "1");
  EXPECT_EQ(report.at("code"), "0xc0000005");

  EXPECT_EQ(report.at("crash_report_app_id"), "5150");
  EXPECT_EQ(report.at("crash_report_app_name"), "stovrel_shell");
  EXPECT_EQ(report.at("crash_report_app_version"), "2.3.4");
  // The machine's identifier, as device and as user.
  EXPECT_EQ(report.at("crash_report_device_id"), expected_device);
  EXPECT_EQ(report.at("crash_report_user_id"), expected_device);
}

// Which folder's reporter runs, by the installed version and the root key.
struct FolderCase {
  const char* name;
  HKEY value_root;                 // where the test stores "DisplayVersion"
  int tag_rootkey;                 // where the launcher looks
  const wchar_t* version;          // null: no value at all
  const wchar_t* reporter_folder;  // below the launcher's folder
  const char* reported_version;
  DWORD type = REG_SZ;
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class LauncherCrashFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(LauncherCrashFolderTest, ReporterOfTheInstalledVersion) {
  const FolderCase& c = GetParam();
  // For the REG_EXPAND_SZ case: expands, in the launcher, to a name that
  // climbs out.
  testing_util::ScopedEnvironment environment;
  ASSERT_TRUE(environment.Set(L"STOVREL_CRASH_TEST_UP", L"..."));
  ScopedRegistryKey key(c.value_root, kUninstallParent);
  if (c.version) {
    ASSERT_TRUE(SetVersion(key, c.version, c.type));
  }
  Installation install;
  ASSERT_TRUE(testing_util::StampLauncherCopy(
      install.dir, Tag(true, c.tag_rootkey, key), {}, &install.launcher));
  const base::FilePath expected = install.dir.Append(c.reporter_folder);
  install.PlaceReporter(expected);
  // Reporters the version must not lead to, outside the installation: in
  // the folder above the launcher's, and beside it.
  const base::FilePath above = install.temp.path().Append(L"tray");
  install.PlaceReporter(above);
  const base::FilePath beside =
      install.temp.path().Append(L"evil").Append(L"tray");
  install.PlaceReporter(beside);

  const auto result = install.Crash();
  EXPECT_EQ(result.exit_code, 0x7A71u) << std::hex << result.exit_code;
  const auto report = ReportIn(expected);
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report.at("crash_report_app_version"), c.reported_version);
  EXPECT_TRUE(ReportIn(above).empty());
  EXPECT_TRUE(ReportIn(beside).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Versions, LauncherCrashFolderTest,
    ::testing::Values(
        FolderCase{"NoValue", HKEY_CURRENT_USER, 0, nullptr, L"tray", ""},
        // Stored under the other root than the tag names.
        FolderCase{"OtherRoot", HKEY_CURRENT_USER, 1, L"2.3.4", L"tray", ""},
        FolderCase{"MachineRoot", HKEY_LOCAL_MACHINE, 1, L"3.0.1",
                   L"3.0.1\\tray", "3.0.1"},
        // The version text is passed on, but cannot move the reporter.
        FolderCase{"VersionClimbsOut", HKEY_CURRENT_USER, 0, L"..\\evil",
                   L"tray", "..\\evil"},
        // Names that path normalization turns into "..".
        FolderCase{"ThreeDots", HKEY_CURRENT_USER, 0, L"...", L"tray", "..."},
        FolderCase{"FourDots", HKEY_CURRENT_USER, 0, L"....", L"tray", "...."},
        FolderCase{"DotsThenBlank", HKEY_CURRENT_USER, 0, L".. ", L"tray",
                   ".. "},
        FolderCase{"BlankThenDots", HKEY_CURRENT_USER, 0, L" ..", L"tray",
                   " .."},
        FolderCase{"DownAndUpTwice", HKEY_CURRENT_USER, 0, L"x\\..\\..",
                   L"tray", "x\\..\\.."},
        FolderCase{"Drive", HKEY_CURRENT_USER, 0, L"C:", L"tray", "C:"},
        FolderCase{"ExpandsToThreeDots", HKEY_CURRENT_USER, 0,
                   L"%STOVREL_CRASH_TEST_UP%", L"tray", "...", REG_EXPAND_SZ}),
    [](const auto& info) { return std::string(info.param.name); });

// A launcher file of gigabytes (zeros between the image and the tag): the
// tag that turns crash reporting on is read from a file over 1 GiB; a file
// over 2 GiB cannot be held, so it has no tag, and the fault takes the
// system's course instead of the out-of-memory exception.
TEST(LauncherCrashTest, LargeLauncherFile) {
  // clang-format off
  const struct {
    const char* name;
    uint64_t size;
    bool tag_read;
  } cases[] = {
      {"OneGiBAndOneByte", (1ull << 30) + 1, true},
      {"OverTwoGiB", (1ull << 31) + 1, false},
  };
  // clang-format on
  std::string image;
  ASSERT_TRUE(ReadFileToString(testing_util::BuiltLauncher(), &image));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedRegistryKey key(HKEY_CURRENT_USER, kUninstallParent);
    ASSERT_TRUE(SetVersion(key, L"2.3.4"));
    Installation install;
    install.launcher = install.dir.Append(L"stovrel_launcher.exe");
    ASSERT_TRUE(testing_util::WriteSparseFile(
        install.launcher, image, c.size,
        testing_util::MakeTag(Tag(true, 0, key))));
    const base::FilePath tray = install.dir.Append(L"2.3.4").Append(L"tray");
    install.PlaceReporter(tray);

    const auto result = install.Crash();
    EXPECT_EQ(result.exit_code, c.tag_read ? 0x7A71u : 0xC0000005u)
        << std::hex << result.exit_code;
    EXPECT_EQ(ReportIn(tray).empty(), !c.tag_read);
  }
}

TEST(LauncherCrashTest, WithoutCrashReportingNothingIsHandedOn) {
  ScopedRegistryKey key(HKEY_CURRENT_USER, kUninstallParent);
  ASSERT_TRUE(SetVersion(key, L"2.3.4"));
  Installation install;
  ASSERT_TRUE(testing_util::StampLauncherCopy(install.dir, Tag(false, 0, key),
                                              {}, &install.launcher));
  const base::FilePath tray = install.dir.Append(L"2.3.4").Append(L"tray");
  install.PlaceReporter(tray);
  install.PlaceReporter(install.dir);

  const auto result = install.Crash();
  // The fault takes the system's course: the exception code is the exit code.
  EXPECT_EQ(result.exit_code, 0xC0000005u) << std::hex << result.exit_code;
  EXPECT_TRUE(ReportIn(tray).empty());
  EXPECT_TRUE(ReportIn(install.dir).empty());
}

}  // namespace
