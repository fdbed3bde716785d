// The launch-complete event from a LaunchState, posted for real to the
// loopback event server. This program carries no tag, so the constants are
// the defaults (app id -1, configuration code 1100) with the event host
// "localhost".
#include "launcher/launch_reporter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_reporter/device_id_string.h"
#include "data_reporter/qmr_reporter.h"
#include "device_identity/device_id.h"
#include "device_identity/system_calls.h"
#include "launcher/launch_state.h"
#include "launcher/launcher_constants.h"
#include "testing/doubles/event_server.h"
#include "testing/helpers/com_test_util.h"
#include "testing/helpers/expected_event.h"
#include "testing/helpers/fake_system_calls.h"

namespace launcher {
namespace {

using device_identity::FakeSystem;
using testing_util::EventServer;
using testing_util::UntaggedParams;

void InitConstantsOnce() {
  static const bool initialised =
      (launcher_constants::InitLaunchConstants(), true);
  (void)initialised;
}

// The event's "params" text of every request the server received.
std::vector<std::string> PostedParams(const EventServer& server) {
  std::vector<std::string> params;
  for (const auto& request : server.Requests()) {
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    if (body.is_discarded() || body["events"].size() != 1) {
      params.push_back("<not one event: " + request.body + ">");
      continue;
    }
    EXPECT_EQ(body["events"][0]["event"], "shell_launcher_launch_complete");
    params.push_back(body["events"][0]["params"].get<std::string>());
  }
  return params;
}

// Fixed hardware for the device identifier: one adapter, with the universal
// address 00-1A-2B-3C-4D-5E, no drive that answers and no NetBIOS. The WMI
// fallback stays real; on a thread in the multithreaded apartment it gives
// no drive strings, so the identity text is the MAC text "001A2B3C4D5E"
// alone, or nothing when the adapter has no gateway.
void UseFixedHardware(FakeSystem* fake, bool has_gateway) {
  fake->use_fake_adapters = true;
  fake->use_fake_permanent = true;
  fake->use_fake_drives = true;
  fake->use_fake_netbios = true;
  fake->netbios_enum_succeeds = false;
  fake->adapters = {
      {"{lan}", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, has_gateway}};
}

// Worked out apart from the code under test (Python's hashlib and a loop):
// the MD5 of "001A2B3C4D5E" as lower-case hexadecimal, and the hash of that
// text (h = h * 31 + byte, modulo 2^32).
constexpr char kFixedDeviceId[] = "7598b725a578ee13656d280b6520f326";
constexpr uint64_t kFixedDeviceIdHash = 2456345055u;

class LaunchReporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitConstantsOnce();
    device_identity::ResetDeviceIdCacheForTesting();
  }
  void TearDown() override { device_identity::ResetDeviceIdCacheForTesting(); }
};

TEST_F(LaunchReporterTest, ParamsFromTheLaunchState) {
  EventServer server;
  ASSERT_TRUE(server.Start()) << server.error();

  struct Case {
    const char* name;
    LaunchState state;
    std::string params;
  };
  LaunchState started;
  started.cur_app_version = L"120.0.1.5";
  started.is_init_success = true;
  started.is_launch_success = true;

  LaunchState config_invalid;
  config_invalid.error_codes = {kConfigInvalid};

  LaunchState new_version_failed;
  new_version_failed.cur_app_version = L"1.0";
  new_version_failed.new_app_version = L"2.0";
  new_version_failed.is_auto_run = true;
  new_version_failed.is_init_success = true;
  new_version_failed.need_update = true;
  new_version_failed.is_update = true;
  new_version_failed.error_codes = {kMainNotFound, kNewVersionStartFailed};
  new_version_failed.win_error_codes = {2};

  LaunchState elevated;
  elevated.is_init_success = true;
  elevated.need_update = true;
  elevated.is_update = true;
  elevated.is_update_success = true;
  elevated.is_launch_success = true;
  elevated.h_result_codes = {static_cast<int32_t>(0x80040154)};
  elevated.win_error_codes = {0x80070005u};

  LaunchState odd_versions;
  odd_versions.cur_app_version = std::wstring(L"1.") + wchar_t(0xD800) + L".2";
  odd_versions.new_app_version = L"\u00E9\"\\";
  odd_versions.error_codes = {-1, INT32_MIN};
  odd_versions.win_error_codes = {0xFFFFFFFFu, 0};

  // clang-format off
  const Case cases[] = {
      {"ordinary start", started,
       UntaggedParams("120.0.1.5", "[]", "[]", {0, 1, 1, 0, 0, 0}, "", "[]")},
      {"configuration invalid", config_invalid,
       UntaggedParams("", "[1010]", "[]", {0, 0, 0, 0, 0, 0}, "", "[]")},
      {"new version failed", new_version_failed,
       UntaggedParams("1.0", "[2000,3003]", "[]", {1, 1, 0, 1, 0, 1}, "2.0",
                      "[2]")},
      {"elevated switch", elevated,
       UntaggedParams("", "[]", "[-2147221164]", {0, 1, 1, 1, 1, 1}, "",
                      "[2147942405]")},
      // An unpaired surrogate becomes U+FFFD; the signs follow each list.
      {"odd versions", odd_versions,
       UntaggedParams("1.\xEF\xBF\xBD.2", "[-1,-2147483648]", "[]",
                      {0, 0, 0, 0, 0, 0}, "\xC3\xA9\\\"\\\\",
                      "[4294967295,0]")},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::unique_ptr<data_reporter::QmrReporter> holder = CreateLaunchReporter();
    ASSERT_TRUE(holder);
    ReportLaunchComplete(holder, c.state);
    EXPECT_TRUE(holder) << "the holder keeps its reporter until destroyed";
    DestroyLaunchReporter(holder);
    EXPECT_FALSE(holder);
  }
  const auto posted = PostedParams(server);
  ASSERT_EQ(posted.size(), std::size(cases));
  for (size_t i = 0; i < posted.size(); ++i) {
    EXPECT_EQ(posted[i], cases[i].params) << cases[i].name;
  }
}

TEST_F(LaunchReporterTest, ReporterCarriesTheLauncherIdentity) {
  FakeSystem fake;
  UseFixedHardware(&fake, true);
  device_identity::RunOnThread(device_identity::Apartment::kMultithreaded, [] {
    std::unique_ptr<data_reporter::QmrReporter> holder = CreateLaunchReporter();
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->host, L"localhost");
    EXPECT_EQ(holder->header["app_channel"], "");
    // The domestic event-service app id: this program carries no tag.
    EXPECT_EQ(holder->header["app_id"], 430651);
    EXPECT_EQ(holder->header["app_name"], "stovrel_project_launcher");
    EXPECT_EQ(holder->header["app_version"], "1.0.0");
    EXPECT_EQ(holder->custom["guid"], kFixedDeviceId);
    EXPECT_EQ(holder->user["device_id"].get<uint64_t>(), kFixedDeviceIdHash);
    EXPECT_EQ(holder->user["user_id"], "");
    EXPECT_EQ(holder->user["user_is_login"], false);
    EXPECT_EQ(holder->user["user_unique_id"], kFixedDeviceId);

    DestroyLaunchReporter(holder);
    EXPECT_FALSE(holder);
    DestroyLaunchReporter(holder);  // an empty holder stays empty
    EXPECT_FALSE(holder);
  });
}

// With and without a MAC address to build the identifier from.
TEST_F(LaunchReporterTest, DeviceIdTextAndTheEventWithoutOne) {
  EventServer server;
  ASSERT_TRUE(server.Start()) << server.error();
  struct Case {
    bool has_gateway;
    std::string id;
  };
  for (const Case& c : {Case{true, kFixedDeviceId}, Case{false, ""}}) {
    device_identity::ResetDeviceIdCacheForTesting();
    FakeSystem fake;
    UseFixedHardware(&fake, c.has_gateway);
    device_identity::RunOnThread(
        device_identity::Apartment::kMultithreaded, [&] {
          EXPECT_EQ(data_reporter::GetDeviceIdString(), c.id);
          std::unique_ptr<data_reporter::QmrReporter> holder =
              CreateLaunchReporter();
          LaunchState state;
          state.is_init_success = true;
          ReportLaunchComplete(holder, state);
          DestroyLaunchReporter(holder);
        });
  }
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  const auto with_id = nlohmann::json::parse(requests[0].body);
  EXPECT_EQ(with_id["header"]["custom"]["guid"], kFixedDeviceId);
  EXPECT_EQ(with_id["user"]["user_unique_id"], kFixedDeviceId);
  EXPECT_EQ(with_id["user"]["device_id"], kFixedDeviceIdHash);

  const auto without_id = nlohmann::json::parse(requests[1].body);
  EXPECT_EQ(without_id["header"]["custom"]["guid"], "");
  EXPECT_EQ(without_id["user"]["user_unique_id"], "");
  EXPECT_EQ(without_id["user"]["device_id"], 0u);
  EXPECT_EQ(without_id["user"]["user_is_login"], false);
}

}  // namespace
}  // namespace launcher
