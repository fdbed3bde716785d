#include "device_identity/device_id.h"

#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "base/strings/string_number_conversions.h"
#include "base/win/scoped_com.h"
#include "device_identity/md5_hasher.h"
#include "gtest/gtest.h"
#include "testing/helpers/com_test_util.h"
#include "testing/helpers/fake_system_calls.h"
#include "testing/helpers/listed_adapters.h"

namespace device_identity {
namespace {

// MD5 of "001A2B3C4D5E".
const char kMacOnlyDigest[] = "7598b725a578ee13656d280b6520f326";

// An empty cache and a machine with one gateway adapter 00-1A-2B-3C-4D-5E,
// no physical drives and no NetBIOS. The WMI fallback stays real; the
// computations run on a thread in the multithreaded apartment, where it
// gives no answer, so the drive part is decided by the fake drives alone.
class DeviceIdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDeviceIdCacheForTesting();
    fake_.use_fake_adapters = true;
    fake_.use_fake_permanent = true;
    fake_.use_fake_drives = true;
    fake_.use_fake_netbios = true;
    fake_.netbios_enum_succeeds = false;
    fake_.adapters = {{"{lan}", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, true}};
  }
  void TearDown() override { ResetDeviceIdCacheForTesting(); }

  static void InMta(const std::function<void()>& body) {
    RunOnThread(Apartment::kMultithreaded, body);
  }

  FakeSystem fake_;
};

TEST_F(DeviceIdTest, IdentityTextIsMacThenDriveStrings) {
  // clang-format off
  const struct {
    const char* label;
    bool drive_answers;
    const char* serial;
    const char* model;
    const char* firmware;
    const char* digest;  // MD5 of the expected identity text
  } kCases[] = {
      // "001A2B3C4D5E"
      {"no drive", false, "", "", "", kMacOnlyDigest},
      // "001A2B3C4D5E   S1234 DISK X "
      {"spaces kept", true, "  S1234", "DISK X", "",
       "e6f66c73c8108e3d56884c06424cff8b"},
      // "001A2B3C4D5E   "
      {"all empty", true, "", "", "", "b7a9c36353afb6f18eb4b644ff3b13da"},
      // "001A2B3C4D5E SN1 Model One FW1"
      {"order", true, "SN1", "Model One", "FW1",
       "f9d0113d57a82527bca40c5b901aaca4"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    fake_.drives.clear();
    if (c.drive_answers)
      fake_.drives[0].answer =
          FakeSystem::Descriptor(c.serial, c.model, c.firmware);
    uint8_t id[kDeviceIdSize] = {};
    bool ok = false;
    InMta([&] { ok = ComputeDeviceIdBytes(id); });
    ASSERT_TRUE(ok);
    EXPECT_EQ(c.digest, base::HexEncodeLower(id, sizeof(id)));
  }
}

TEST_F(DeviceIdTest, HexNeedsRoomForThirtyTwoDigits) {
  char out[41];
  memset(out, 'x', sizeof(out));
  EXPECT_FALSE(GetDeviceIdHex(nullptr, 32));
  EXPECT_FALSE(GetDeviceIdHex(out, 31));
  EXPECT_EQ(std::string(sizeof(out), 'x'), std::string(out, sizeof(out)));
  EXPECT_EQ(0, fake_.adapter_list_calls) << "probed for a refused buffer";

  bool ok = false;
  InMta([&] { ok = GetDeviceIdHex(out, 32); });
  ASSERT_TRUE(ok);
  EXPECT_EQ(kMacOnlyDigest, std::string(out, 32));
  EXPECT_EQ('\0', out[32]);
  EXPECT_EQ('x', out[33]);

  // A longer buffer is cleared over len; nothing past it is touched.
  memset(out, 'x', sizeof(out));
  ASSERT_TRUE(GetDeviceIdHex(out, 40));
  EXPECT_EQ(kMacOnlyDigest, std::string(out));
  EXPECT_EQ(std::string(7, '\0'), std::string(out + 33, 7));
  EXPECT_EQ('x', out[40]);
}

TEST_F(DeviceIdTest, BytesNeedSixteenAndLeaveTheRestWhenCached) {
  uint8_t out[20];
  memset(out, 0xCC, sizeof(out));
  EXPECT_FALSE(GetDeviceIdBytes(nullptr, 16));
  EXPECT_FALSE(GetDeviceIdBytes(out, 15));
  EXPECT_EQ(std::vector<uint8_t>(20, 0xCC),
            std::vector<uint8_t>(out, out + 20));

  bool ok = false;
  InMta([&] { ok = GetDeviceIdBytes(out, 20); });
  ASSERT_TRUE(ok);
  EXPECT_EQ(kMacOnlyDigest, base::HexEncodeLower(out, 16));
  EXPECT_EQ(std::vector<uint8_t>(4, 0),
            std::vector<uint8_t>(out + 16, out + 20))
      << "a computing call clears the whole buffer first";

  memset(out, 0xCC, sizeof(out));
  ASSERT_TRUE(GetDeviceIdBytes(out, 20));
  EXPECT_EQ(kMacOnlyDigest, base::HexEncodeLower(out, 16));
  EXPECT_EQ(std::vector<uint8_t>(4, 0xCC),
            std::vector<uint8_t>(out + 16, out + 20));
}

TEST_F(DeviceIdTest, NoMacAddressFailsAndCachesNothing) {
  fake_.adapters[0].has_gateway = false;
  fake_.drives[0].answer = FakeSystem::Descriptor("SN1", "Model One", "FW1");

  uint8_t id[kDeviceIdSize];
  memset(id, 0xCC, sizeof(id));
  EXPECT_FALSE(ComputeDeviceIdBytes(id));
  EXPECT_EQ(std::vector<uint8_t>(16, 0xCC), std::vector<uint8_t>(id, id + 16));
  EXPECT_TRUE(fake_.drive_opens.empty()) << "drives asked without a MAC";

  EXPECT_FALSE(GetDeviceIdBytes(id, kDeviceIdSize));
  EXPECT_EQ(std::vector<uint8_t>(16, 0), std::vector<uint8_t>(id, id + 16));

  char hex[33];
  memset(hex, 'x', sizeof(hex));
  EXPECT_FALSE(GetDeviceIdHex(hex, 32));
  EXPECT_EQ(std::string(33, 'x'), std::string(hex, 33));
}

TEST_F(DeviceIdTest, FirstSuccessIsCachedAndLaterRequestsDoNotProbe) {
  // No gateway yet: fails, and the next request probes again.
  fake_.adapters[0].has_gateway = false;
  char hex[33] = {};
  EXPECT_FALSE(GetDeviceIdHex(hex, 32));
  const int failed_list_calls = fake_.adapter_list_calls;
  EXPECT_GT(failed_list_calls, 0);

  // The adapter's gateway comes up.
  fake_.adapters[0].has_gateway = true;
  bool ok = false;
  InMta([&] { ok = GetDeviceIdHex(hex, 32); });
  ASSERT_TRUE(ok);
  EXPECT_EQ(kMacOnlyDigest, std::string(hex));
  const int list_calls = fake_.adapter_list_calls;
  EXPECT_GT(list_calls, failed_list_calls) << "a failure was cached";
  const size_t drive_opens = fake_.drive_opens.size();
  const size_t netbios_calls = fake_.netbios_log.size();
  EXPECT_EQ(16u, drive_opens);

  // Different hardware now; the cached identifier stands.
  fake_.adapters[0].address = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  fake_.drives[0].answer = FakeSystem::Descriptor("SN1", "Model One", "FW1");
  memset(hex, 'x', sizeof(hex));
  ASSERT_TRUE(GetDeviceIdHex(hex, 32));
  EXPECT_EQ(kMacOnlyDigest, std::string(hex));
  EXPECT_EQ(list_calls, fake_.adapter_list_calls);
  EXPECT_EQ(drive_opens, fake_.drive_opens.size());
  EXPECT_EQ(netbios_calls, fake_.netbios_log.size());
}

TEST_F(DeviceIdTest, ThreadsRacingOnAnEmptyCacheAllGetTheSameId) {
  fake_.drives[0].answer = FakeSystem::Descriptor("  S1234", "DISK X", "");
  std::vector<std::string> results(8);
  {
    std::vector<std::thread> threads;
    for (std::string& result : results) {
      threads.emplace_back([&result] {
        const base::win::ScopedCOMInitializer com(
            base::win::ScopedCOMInitializer::kMTA);
        char hex[33] = {};
        if (GetDeviceIdHex(hex, 32)) result = hex;
      });
    }
    for (std::thread& t : threads) t.join();
  }
  for (const std::string& result : results)
    EXPECT_EQ("e6f66c73c8108e3d56884c06424cff8b", result);
}

// The whole route on what Wine provides: the first gateway adapter's
// address (Wine's NDIS device reports the same address as permanent), a
// PhysicalDrive0 whose descriptor carries no strings, and a Win32_DiskDrive
// without a "Name" property, so no drive strings.
TEST(DeviceIdRealSystemTest, MacOfFirstGatewayAdapterUnderWine) {
  ResetDeviceIdCacheForTesting();
  std::string error;
  const std::string mac = testing_util::FirstGatewayAdapterMacText(&error);
  ASSERT_FALSE(mac.empty()) << error;

  Md5Hasher hasher;
  hasher.Init();
  hasher.Update(reinterpret_cast<const uint8_t*>(mac.data()),
                static_cast<uint32_t>(mac.size()));
  uint8_t expected[16];
  hasher.Final(expected);

  char first[33] = {};
  char second[33] = {};
  ASSERT_TRUE(GetDeviceIdHex(first, 32));
  ASSERT_TRUE(GetDeviceIdHex(second, 32));
  EXPECT_EQ(base::HexEncodeLower(expected, 16), std::string(first))
      << "MAC text " << mac;
  EXPECT_STREQ(first, second);
  ResetDeviceIdCacheForTesting();
}

}  // namespace
}  // namespace device_identity
