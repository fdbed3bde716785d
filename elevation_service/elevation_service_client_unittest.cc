// RunElevatedCommandLine in a process of its own (the host program):
// elevated it starts the command line itself; not elevated it goes through
// the elevation service's test double, a real COM local server registered
// in the test prefix under a class id of each test's own.
#include "elevation_service/elevation_service_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/strings/utf_string_conversions.h"
#include "testing/doubles/elevation_test_support.h"
#include "testing/helpers/tag_stamper.h"
#include "testing/helpers/test_util.h"
#include "testing/hosts/elevation_client_host_runner.h"

namespace elevation_service {
namespace {

using elevation_test::HostOutput;
using testing_util::RegisteredElevationService;
using testing_util::ScopedTempDir;

// An installation folder: the host as the launcher (stamped with tag when
// not null) and the host once more as the installer it starts, by default
// under a name that holds a blank (quote: what the command line puts around
// its path).
struct Installation {
  ScopedTempDir dir;
  base::FilePath launcher;
  base::FilePath installer;
  base::FilePath child_record;
  std::wstring run_args;
  // The text the service must be handed for run_args.
  std::string expected_command_line;

  explicit Installation(const char* tag,
                        const wchar_t* installer_name = L"my installer.exe",
                        const char* quote = "\"") {
    const base::FilePath host =
        testing_util::BinDir().Append(L"elevation_client_host.exe");
    launcher = dir.path().Append(L"stovrel_launcher.exe");
    EXPECT_TRUE(testing_util::CopyWithTag(host, launcher, tag));
    installer = dir.path().Append(installer_name);
    EXPECT_TRUE(testing_util::CopyFileTo(host, installer));
    child_record = dir.path().Append(L"child.txt");
    EXPECT_EQ(child_record.value().find(L' '), std::wstring::npos);
    run_args = L"\"" + installer.value() + L"\" child \"" +
               child_record.value() +
               L"\" 7 --launcher_api=switch_version_after_launch";
    expected_command_line = quote;
    expected_command_line += base::WideToUTF8(installer.value());
    expected_command_line += quote;
    expected_command_line +=
        " --launcher_api=switch_version_after_launch child ";
    expected_command_line += base::WideToUTF8(child_record.value()) + " 7";
  }

  // What the started installer recorded; empty values when it never ran.
  std::map<std::string, std::string> ChildRecord() const {
    std::string text;
    testing_util::ReadFileToString(child_record, &text);
    return elevation_test::ParseRecord(text);
  }
};

std::string TagFor(const std::wstring& clsid) {
  return "{\"cls_id\":\"" + base::WideToUTF8(clsid) + "\"}";
}

TEST(RunElevatedCommandLineTest, ElevatedStartsDirectlyWithoutTheService) {
  struct Case {
    const char* name;
    const wchar_t* installer_name;
    const char* quote;
    bool installer_exists;
    std::string hr;
    std::string valid;
    std::string exit;
  };
  // clang-format off
  const Case cases[] = {
      {"Started", L"my installer.exe", "\"", true, "0x00000000", "1", "7"},
      // Quoted only when its path holds a blank.
      {"StartedWithoutBlank", L"setup.exe", "", true, "0x00000000", "1", "7"},
      {"MissingProgram", L"my installer.exe", "\"", false, "0x80070002", "0",
       "<missing>"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A registered service, named in the tag, that would record a call: to
    // see that none is made.
    Installation install(nullptr, c.installer_name, c.quote);
    ASSERT_EQ(install.dir.path().value().find(L' '), std::wstring::npos);
    const base::FilePath service_record = install.dir.path().Append(L"svc.txt");
    RegisteredElevationService service(service_record, L"");
    ASSERT_TRUE(service.ok());
    ASSERT_TRUE(testing_util::CopyAndStampTag(
        testing_util::BinDir().Append(L"elevation_client_host.exe"),
        install.launcher, TagFor(service.clsid())));
    if (!c.installer_exists) {
      ASSERT_TRUE(::DeleteFileW(install.installer.value().c_str()));
    }
    const HostOutput out = elevation_test::RunHost(
        install.launcher, L"run --preset " + install.run_args,
        install.dir.path(), true);
    ASSERT_TRUE(out.ran);
    EXPECT_EQ(out.Get("elevated"), "1");
    EXPECT_EQ(out.Get("cmd"), install.expected_command_line);
    EXPECT_EQ(out.Get("hr"), c.hr);
    EXPECT_EQ(out.Get("valid"), c.valid);
    // The direct start always replaces what the process object held.
    EXPECT_EQ(out.Get("preset_kept"), "0");
    EXPECT_EQ(out.Get("exit"), c.exit);
    // Neither the configuration nor the service was touched, and this path
    // logs nothing.
    EXPECT_EQ(out.log, std::vector<std::string>());
    std::string service_calls;
    EXPECT_FALSE(
        testing_util::ReadFileToString(service_record, &service_calls));
    const auto child = install.ChildRecord();
    if (c.installer_exists) {
      EXPECT_EQ(child.at("child_cmd"), install.expected_command_line);
      // No working directory is given: the launcher's own is inherited.
      EXPECT_EQ(child.at("child_cwd"),
                base::WideToUTF8(install.dir.path().value()));
    } else {
      EXPECT_TRUE(child.empty());
    }
  }
}

TEST(RunElevatedCommandLineTest, NotElevatedGoesThroughTheService) {
  Installation install(nullptr);
  const base::FilePath service_record = install.dir.path().Append(L"svc.txt");
  RegisteredElevationService service(service_record, L"");
  ASSERT_TRUE(service.ok());
  // A tag with the class id but no "iid": the class id is still used.
  ASSERT_TRUE(testing_util::CopyAndStampTag(
      testing_util::BinDir().Append(L"elevation_client_host.exe"),
      install.launcher, TagFor(service.clsid())));

  const HostOutput out = elevation_test::RunHost(
      install.launcher, L"run " + install.run_args, install.dir.path(), false);
  ASSERT_TRUE(out.ran);
  EXPECT_EQ(out.Get("elevated"), "0");
  EXPECT_EQ(out.Get("hr"), "0x00000000");
  EXPECT_EQ(out.Get("valid"), "1");
  // The handle is valid in the caller: it waits on it and reads the code.
  EXPECT_EQ(out.Get("exit"), "7");
  EXPECT_EQ(out.LogOf("elevation_service_client.cc"),
            std::vector<std::string>());
  const auto config_lines = out.LogOf("elevation_service_const.cc");
  ASSERT_FALSE(config_lines.empty());
  EXPECT_EQ(config_lines.front(), "[elevator] cant find key=iid");

  std::string text;
  ASSERT_TRUE(testing_util::ReadFileToString(service_record, &text));
  const auto call = elevation_test::ParseRecord(text);
  EXPECT_EQ(call.at("cmd"), install.expected_command_line);
  EXPECT_EQ(call.at("caller_pid"), out.Get("pid"));
  // Default authentication and authorisation services and principal,
  // packet privacy, impersonation, no identity, dynamic cloaking.
  EXPECT_EQ(call.at("blanket"), "-1,-1,default,6,3,no identity,64");
  EXPECT_EQ(install.ChildRecord().at("child_cmd"),
            install.expected_command_line);
}

TEST(RunElevatedCommandLineTest, ServiceAnswersAndActivationFailures) {
  struct Case {
    const char* name;
    // Null: nothing is registered and the launcher has no tag, so the
    // built-in class id is activated.
    const wchar_t* server_args;
    std::string hr;
    std::string valid;
    std::string preset_kept;
    std::string exit;
    bool service_called;
    bool child_started;
    std::vector<std::string> client_lines;
  };
  // clang-format off
  const Case cases[] = {
      {"ServiceRefuses", L"--fail=0x80070005", "0x80070005", "1", "1",
       "<missing>", true, false,
       {"fail to run elevated command line, hr = -2147024891"}},
      // The proxy settings refused (E_NOTIMPL, as Wine's standard proxies
      // answer): the call ends there, and the service is never asked.
      {"ProxySettingsRefused", L"--refuse_blanket=0x80004001", "0x80004001",
       "1", "1", "<missing>", false, false,
       {"fail to set proxy blanket, hr = -2147467263"}},
      {"SuccessWithoutProcess", L"--no_process", "0x00000000", "0", "0",
       "<missing>", true, false, {}},
      // Taken for a handle, all bits set would be this process itself.
      {"SuccessWithAllBitsHandle", L"--no_process=0xFFFFFFFFFFFFFFFF",
       "0x00000000", "0", "0", "<missing>", true, false, {}},
      {"FalseCountsAsStart", L"--success=1", "0x00000001", "1", "0", "7",
       true, true, {}},
      {"ClassNotRegistered", nullptr, "0x80040154", "1", "1", "<missing>",
       false, false, {"fail to create elevator instance, hr = -2147221164"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation install(nullptr);
    const base::FilePath service_record = install.dir.path().Append(L"svc.txt");
    std::unique_ptr<RegisteredElevationService> service;
    if (c.server_args) {
      service = std::make_unique<RegisteredElevationService>(service_record,
                                                             c.server_args);
      ASSERT_TRUE(service->ok());
      ASSERT_TRUE(testing_util::CopyAndStampTag(
          testing_util::BinDir().Append(L"elevation_client_host.exe"),
          install.launcher, TagFor(service->clsid())));
    }
    const HostOutput out = elevation_test::RunHost(
        install.launcher, L"run --preset " + install.run_args,
        install.dir.path(), false);
    ASSERT_TRUE(out.ran);
    EXPECT_EQ(out.Get("elevated"), "0");
    EXPECT_EQ(out.Get("hr"), c.hr);
    EXPECT_EQ(out.Get("valid"), c.valid);
    EXPECT_EQ(out.Get("preset_kept"), c.preset_kept);
    EXPECT_EQ(out.Get("exit"), c.exit);
    EXPECT_EQ(out.LogOf("elevation_service_client.cc"), c.client_lines);
    std::string text;
    EXPECT_EQ(testing_util::ReadFileToString(service_record, &text),
              c.service_called);
    if (c.service_called) {
      EXPECT_EQ(elevation_test::ParseRecord(text)["cmd"],
                install.expected_command_line);
    }
    EXPECT_EQ(install.ChildRecord().count("child_cmd"),
              c.child_started ? 1u : 0u);
  }
}

}  // namespace
}  // namespace elevation_service
