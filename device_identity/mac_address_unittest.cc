/*
 * Tests the MAC-address routes in two ways. MacAddressTest runs each function against FakeSystem
 * with table-driven cases. Before each case it resets the fake's adapters, permanent-address map
 * and call logs, then checks both the returned text and which devices or NetBIOS calls were
 * touched. MacAddressRealSystemTest instead lists the adapters Wine really reports through a
 * helper, and checks that each route agrees with that listing.
 */
#include "device_identity/mac_address.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/helpers/fake_system_calls.h"
#include "testing/helpers/listed_adapters.h"

namespace device_identity {
namespace {

using Bytes = std::vector<uint8_t>;
using testing_util::ListedAdapter;

// A NetBIOS adapter that answers, so each case shows whether the adapter
// route gave an address or handed over to NetBIOS.
const char kNetbiosText[] = "0099887766AA";

// Every test starts with all three routes faked and one LANA numbered 3 whose reset and status
// both succeed. A case that falls through to NetBIOS therefore shows up as kNetbiosText.
class MacAddressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_.use_fake_adapters = true;
    fake_.use_fake_permanent = true;
    fake_.use_fake_netbios = true;
    fake_.lanas = {{3, true, true, {0x00, 0x99, 0x88, 0x77, 0x66, 0xAA}}};
  }
  FakeSystem fake_;
};

TEST_F(MacAddressTest, GatewayAdapterRoute) {
  const Bytes kPermanent = {0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
  // clang-format off
  const struct {
    const char* label;
    // Each entry gives a name, the address bytes and whether the adapter has a gateway, and
    // optionally a claimed length that differs from the byte count.
    std::vector<FakeSystem::Adapter> adapters;
    bool device_opens;
    Bytes permanent;  // empty: the query fails
    const char* expected;
    // Whether exactly one open of the \\.\{b} device was recorded.
    bool device_opened;
  } kCases[] = {
      {"first gateway adapter, global address",
       {{"{a}", {0x10, 0x20, 0x30, 0x40, 0x50, 0x60}, false},
        {"{b}", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, true},
        {"{c}", {0x00, 0x01, 0x02, 0x03, 0x04, 0x05}, true}},
       true, kPermanent, "001A2B3C4D5E", false},
      {"locally administered: permanent address",
       {{"{b}", {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}, true}},
       true, kPermanent, "00AABBCCDDEE", true},
      {"permanent device does not open",
       {{"{b}", {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}, true}},
       false, kPermanent, kNetbiosText, true},
      {"permanent query refused",
       {{"{b}", {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}, true}},
       true, {}, kNetbiosText, true},
      {"permanent address not tested again",
       {{"{b}", {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}, true}},
       true, {0x02, 0x00, 0x00, 0x00, 0x00, 0x01}, "020000000001", true},
      {"first gateway adapter has no address",
       {{"{a}", {}, true}, {"{b}", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, true}},
       true, kPermanent, kNetbiosText, false},
      {"no gateway adapter",
       {{"{a}", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, false}},
       true, kPermanent, kNetbiosText, false},
      {"empty adapter list", {}, true, kPermanent, kNetbiosText, false},
      {"8-byte address kept whole",
       {{"{b}", {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}, true}},
       true, kPermanent, "0011223344556677", false},
      {"length beyond the address field cut to 8 bytes",
       {{"{b}", {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}, true, 200}},
       true, kPermanent, "0011223344556677", false},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    fake_.adapters = c.adapters;
    fake_.permanent.clear();
    // Leaving {b} out of the map makes the device fail to open; an empty entry lets it open but
    // makes the query fail.
    if (c.device_opens) fake_.permanent["{b}"] = c.permanent;
    fake_.permanent_opens.clear();
    // In the second case, for example, the first byte 0x0A gives the text 0A1B2C3D4E5F. Its second
    // digit 'A' marks it local, so the permanent 00AABBCCDDEE replaces it. In the first case {a}
    // has no gateway, {b} is global, and {c} is never looked at.
    EXPECT_EQ(c.expected, GetMacAddressText());
    if (c.device_opened) {
      EXPECT_EQ(std::vector<std::string>{"\\\\.\\{b}"}, fake_.permanent_opens);
    } else {
      EXPECT_TRUE(fake_.permanent_opens.empty());
    }
  }
}

// Bit 0x02 of the first byte set and the group bit 0x01 clear.
TEST_F(MacAddressTest, OnlyLocallyAdministeredAddressesAreReplaced) {
  // Only adapter {b} has a permanent address, so a replaced address always reads 00AABBCCDDEE. The
  // table runs first bytes 0x02, 0x06, 0x0A, 0x0E and 0xF2 (low nibble 2, 6, A, E) against others
  // such as 0x03, where the group bit is set, and 0x20, where 0x02 lies only in the high nibble.
  fake_.permanent["{b}"] = {0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
  // clang-format off
  const struct {
    uint8_t first_byte;
    const char* text;
  } kCases[] = {
      {0x02, "00AABBCCDDEE"}, {0x06, "00AABBCCDDEE"}, {0x0A, "00AABBCCDDEE"},
      {0x0E, "00AABBCCDDEE"}, {0xF2, "00AABBCCDDEE"},
      {0x00, "001122334455"}, {0x01, "011122334455"}, {0x03, "031122334455"},
      {0x04, "041122334455"}, {0x0B, "0B1122334455"}, {0x0F, "0F1122334455"},
      {0x20, "201122334455"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    fake_.adapters = {
        {"{b}", {c.first_byte, 0x11, 0x22, 0x33, 0x44, 0x55}, true}};
    EXPECT_EQ(c.text, GetGatewayAdapterMacAddress())
        << "first byte " << int(c.first_byte);
  }
}

TEST_F(MacAddressTest, AdapterListFailureGivesNoAddress) {
  fake_.adapters = {{"{b}", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, true}};
  // A failing list call gives empty text even though an adapter with a gateway is listed.
  fake_.adapter_list_result = ERROR_NOT_ENOUGH_MEMORY;
  EXPECT_EQ("", GetGatewayAdapterMacAddress());
}

TEST_F(MacAddressTest, PermanentAddressRendersWhatTheDriverReturned) {
  // clang-format off
  const struct {
    const char* label;
    Bytes address;
    DWORD claimed;
    const char* expected;
  } kCases[] = {
      {"six bytes", {0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE}, 0, "00AABBCCDDEE"},
      {"eight bytes", {1, 2, 3, 4, 5, 6, 7, 8}, 0, "0102030405060708"},
      {"fewer bytes", {0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE}, 4, "00AABBCC"},
      {"count past the buffer", {1, 2, 3, 4, 5, 6, 7, 8}, 64,
       "0102030405060708"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    fake_.permanent["{nic}"] = c.address;
    // A claim of 0 returns the whole address, a claim of 4 returns four bytes, and a claim of 64
    // is cut to the 8-byte buffer.
    fake_.permanent_returned_override = c.claimed;
    EXPECT_EQ(c.expected, GetPermanentMacAddress("{nic}"));
  }
  // No fake device exists under this name, so the open fails and the text is empty.
  EXPECT_EQ("", GetPermanentMacAddress("{absent}"));
}

TEST_F(MacAddressTest, NetbiosTakesTheLastLanaThatAnswers) {
  using Log = std::vector<std::string>;
  const Bytes kFirst = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05};
  const Bytes kLast = {0x02, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E};
  // clang-format off
  const struct {
    const char* label;
    bool enum_succeeds;
    // A value of 0 makes the enumeration list no LANA; the other cases use 0xFF.
    UCHAR length_override;
    std::vector<FakeSystem::Lana> lanas;
    const char* expected;
    // The NetBIOS calls in the order the code made them, showing which LANAs were reset and
    // queried.
    Log log;
  } kCases[] = {
      {"enumeration fails", false, 0xFF, {{1, true, true, kFirst}}, "",
       {"enum"}},
      {"no LANA listed", true, 0, {{1, true, true, kFirst}}, "", {"enum"}},
      {"two answer: the last wins, whatever its bits", true, 0xFF,
       {{1, true, true, kFirst}, {4, true, true, kLast}}, "020A0B0C0D0E",
       {"enum", "reset 4", "astat 4"}},
      {"last reset fails", true, 0xFF,
       {{1, true, true, kFirst}, {4, false, true, kLast}}, "000102030405",
       {"enum", "reset 4", "reset 1", "astat 1"}},
      {"last status fails", true, 0xFF,
       {{1, true, true, kFirst}, {4, true, false, kLast}}, "000102030405",
       {"enum", "reset 4", "astat 4", "reset 1", "astat 1"}},
      {"none answers", true, 0xFF,
       {{1, true, false, kFirst}, {4, false, true, kLast}}, "",
       {"enum", "reset 4", "reset 1", "astat 1"}},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    fake_.netbios_enum_succeeds = c.enum_succeeds;
    fake_.lana_length_override = c.length_override;
    fake_.lanas = c.lanas;
    fake_.netbios_log.clear();
    // For "last status fails", LANA 4 resets but its status fails, so the loop moves down to LANA
    // 1 and returns kFirst. In "two answer", kLast's first byte 0x02 is local, yet NetBIOS returns
    // it unchanged.
    EXPECT_EQ(c.expected, GetNetbiosMacAddress());
    EXPECT_EQ(c.log, fake_.netbios_log);
  }
}

// What Wine really gives: its adapter list, its NDIS devices and its
// NetBIOS.
class MacAddressRealSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // Listing failure stops the test with the helper's error text.
    ASSERT_TRUE(testing_util::ListAdapters(&adapters_, &error)) << error;
  }

  // Takes the adapters in listing order, the same order in which the code looks for a gateway.
  const ListedAdapter* FirstWithGateway() const {
    for (const ListedAdapter& a : adapters_)
      if (a.has_gateway) return &a;
    return nullptr;
  }

  std::vector<ListedAdapter> adapters_;
};

TEST_F(MacAddressRealSystemTest, GatewayRouteTakesFirstGatewayAdapter) {
  const ListedAdapter* adapter = FirstWithGateway();
  ASSERT_NE(nullptr, adapter) << "this Wine lists no adapter with a gateway";
  // Twelve characters is six bytes.
  ASSERT_EQ(12u, adapter->mac_text.size());
  // Wine's NDIS device for the adapter reports its listed address as the
  // permanent one, so the replacement of a locally administered address
  // (Wine's 02:FC:... is one) gives the same text.
  EXPECT_EQ(adapter->mac_text, GetPermanentMacAddress(adapter->name));
  EXPECT_EQ(adapter->mac_text, GetGatewayAdapterMacAddress());
  EXPECT_EQ(adapter->mac_text, GetMacAddressText());
}

TEST_F(MacAddressRealSystemTest, PermanentAddressOfUnknownAdapterIsEmpty) {
  // Neither an unknown adapter name nor an empty one opens a device, so both give empty text.
  EXPECT_EQ("",
            GetPermanentMacAddress("{00000000-0000-0000-0000-00000000FFFF}"));
  EXPECT_EQ("", GetPermanentMacAddress(""));
}

TEST_F(MacAddressRealSystemTest, NetbiosGivesOneOfTheListedAddresses) {
  const std::string text = GetNetbiosMacAddress();
  ASSERT_EQ(12u, text.size()) << "Wine's NetBIOS gave " << text;
  // The NetBIOS address need only match some listed adapter, not the one with the gateway.
  bool listed = false;
  for (const ListedAdapter& a : adapters_)
    listed = listed || a.mac_text == text;
  EXPECT_TRUE(listed) << text;
}

}  // namespace
}  // namespace device_identity
