#include "device_identity/disk_identity.h"

#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/com_test_util.h"
#include "testing/fake_system_calls.h"

namespace device_identity {
namespace {

using Answer = std::vector<uint8_t>;

struct Strings {
  std::string serial = "keep-s";
  std::string model = "keep-m";
  std::string firmware = "keep-f";
};

std::vector<int> Range(int count) {
  std::vector<int> numbers;
  for (int i = 0; i < count; ++i) numbers.push_back(i);
  return numbers;
}

Answer WithField(Answer answer, size_t field, uint32_t value) {
  FakeSystem::SetField(&answer, field, value);
  return answer;
}

// A full 2048-byte answer whose serial runs to the end without a NUL.
Answer UnterminatedSerial() {
  Answer answer = FakeSystem::Descriptor("", "Model", "FW");
  answer.resize(2048, 'Z');
  FakeSystem::SetField(&answer, FakeSystem::kSerialNumberOffsetField, 2040);
  return answer;
}

TEST(DiskIdentityTest, FirstDriveReportingAllThreeStrings) {
  const Answer kGood = FakeSystem::Descriptor("SN-1", "Model One", "FW1");
  const Answer kNoSerial =
      WithField(kGood, FakeSystem::kSerialNumberOffsetField, 0);
  // clang-format off
  const struct {
    const char* label;
    std::map<int, FakeSystem::Drive> drives;
    Strings expected;
    int drives_opened;
  } kCases[] = {
      {"drive 0 without serial, drive 1 complete",
       {{0, {true, true, kNoSerial}},
        {1, {true, true, FakeSystem::Descriptor("SN-2", "Two", "FW2")}}},
       {"SN-2", "Two", "FW2"}, 2},
      {"without model or revision",
       {{0, {true, true, WithField(kGood, FakeSystem::kProductIdOffsetField, 0)}},
        {1, {true, true,
             WithField(kGood, FakeSystem::kProductRevisionOffsetField, 0)}},
        {2, {true, true, FakeSystem::Descriptor("SN-3", "Three", "FW3")}}},
       {"SN-3", "Three", "FW3"}, 3},
      {"not opening, refusing the query",
       {{0, {false, true, kGood}},
        {1, {true, false, kGood}},
        {5, {true, true, FakeSystem::Descriptor("SN-5", "Five", "FW5")}}},
       {"SN-5", "Five", "FW5"}, 6},
      {"empty strings at non-zero offsets count",
       {{0, {true, true, FakeSystem::Descriptor("", "", "")}}},
       {"", "", ""}, 1},
      {"spaces kept byte for byte",
       {{0, {true, true,
             FakeSystem::Descriptor("  S1234  ", " DISK X", "1.0 ")}}},
       {"  S1234  ", " DISK X", "1.0 "}, 1},
      {"offset past the answer passes the drive over",
       {{0, {true, true,
             WithField(kGood, FakeSystem::kSerialNumberOffsetField, 5000)}},
        {1, {true, true,
             WithField(kGood, FakeSystem::kProductIdOffsetField, 2048)}},
        {2, {true, true,
             WithField(kGood, FakeSystem::kProductRevisionOffsetField,
                       0xFFFFFFFFu)}},
        {3, {true, true, FakeSystem::Descriptor("SN-4", "Four", "FW4")}}},
       {"SN-4", "Four", "FW4"}, 4},
      {"string without terminator cut at the answer's end",
       {{0, {true, true, UnterminatedSerial()}}},
       {"ZZZZZZZZ", "Model", "FW"}, 1},
      {"last drive number",
       {{15, {true, true, FakeSystem::Descriptor("SN-15", "M", "F")}}},
       {"SN-15", "M", "F"}, 16},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    FakeSystem fake;
    fake.use_fake_drives = true;
    fake.drives = c.drives;
    Strings got;
    CoInitializeSpy spy;
    ASSERT_TRUE(spy.registered());
    EXPECT_TRUE(GetDiskIdentity(&got.serial, &got.model, &got.firmware));
    EXPECT_EQ(c.expected.serial, got.serial);
    EXPECT_EQ(c.expected.model, got.model);
    EXPECT_EQ(c.expected.firmware, got.firmware);
    EXPECT_EQ(Range(c.drives_opened), fake.drive_opens);
    EXPECT_TRUE(spy.init_results().empty())
        << "WMI asked after a drive answered";
  }
}

// With no drive answering, all sixteen are asked and then WMI; on a thread
// in the multithreaded apartment WMI gives nothing and leaves the strings
// and the thread's COM as they were.
TEST(DiskIdentityTest, NoDriveAnswersThenWmiOnMultithreadedThread) {
  FakeSystem fake;
  fake.use_fake_drives = true;
  // Serial and revision readable, model not: nothing of it is kept.
  fake.drives[0] = {true, true,
                    WithField(FakeSystem::Descriptor("S", "M", "F"),
                              FakeSystem::kProductIdOffsetField, 3000)};
  fake.drives[1] = {true, true, Answer(12, 0x01)};  // header cut short
  Strings got;
  bool found = true;
  std::vector<HRESULT> inits;
  int uninits = -1;
  APTTYPE after = APTTYPE_STA;
  RunOnThread(Apartment::kMultithreaded, [&] {
    CoInitializeSpy spy;
    found = GetDiskIdentity(&got.serial, &got.model, &got.firmware);
    inits = spy.init_results();
    uninits = spy.uninit_calls();
    APTTYPEQUALIFIER qualifier;
    ::CoGetApartmentType(&after, &qualifier);
  });
  EXPECT_FALSE(found);
  EXPECT_EQ(Range(kMaxPhysicalDrives), fake.drive_opens);
  EXPECT_EQ("keep-s", got.serial);
  EXPECT_EQ("keep-m", got.model);
  EXPECT_EQ("keep-f", got.firmware);
  EXPECT_EQ(std::vector<HRESULT>{RPC_E_CHANGED_MODE}, inits);
  EXPECT_EQ(0, uninits);
  EXPECT_EQ(APTTYPE_MTA, after);
}

// The WMI route against Wine's own WMI service. Wine's Win32_DiskDrive
// objects carry no "Name" property, so the search ends without drive 0;
// what matters here is that the query runs and COM is left as found.
TEST(DiskIdentityWmiTest, BalancesItsOwnComInitialisation) {
  // clang-format off
  const struct {
    const char* label;
    Apartment apartment;
    HRESULT init_result;
    APTTYPE after;
  } kCases[] = {
      {"thread without COM", Apartment::kNone, S_OK, APTTYPE_CURRENT},
      {"thread already in an STA", Apartment::kSingleThreaded, S_FALSE,
       APTTYPE_STA},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    Strings got;
    bool found = true;
    std::vector<HRESULT> inits;
    int uninits = -1;
    HRESULT apartment_query = S_OK;
    APTTYPE after = APTTYPE_CURRENT;
    RunOnThread(c.apartment, [&] {
      CoInitializeSpy spy;
      found = GetDiskIdentityFromWmi(&got.serial, &got.model, &got.firmware);
      inits = spy.init_results();
      uninits = spy.uninit_calls();
      APTTYPEQUALIFIER qualifier;
      apartment_query = ::CoGetApartmentType(&after, &qualifier);
    });
    EXPECT_EQ(std::vector<HRESULT>{c.init_result}, inits);
    EXPECT_EQ(1, uninits);
    if (c.after == APTTYPE_CURRENT) {
      EXPECT_EQ(CO_E_NOTINITIALIZED, apartment_query);
    } else {
      // The process's first STA counts as its main STA.
      EXPECT_TRUE(after == APTTYPE_STA || after == APTTYPE_MAINSTA) << after;
    }
    EXPECT_NE(nullptr, ::GetModuleHandleW(L"wbemprox.dll"))
        << "the WMI query did not run";
    EXPECT_FALSE(found);
    EXPECT_EQ("keep-s", got.serial);
    EXPECT_EQ("keep-m", got.model);
    EXPECT_EQ("keep-f", got.firmware);
  }
}

TEST(DiskIdentityWmiTest, MultithreadedThreadGetsNoAnswerAndKeepsItsCom) {
  bool found = true;
  std::vector<HRESULT> inits;
  int uninits = -1;
  APTTYPE after = APTTYPE_STA;
  Strings got;
  RunOnThread(Apartment::kMultithreaded, [&] {
    CoInitializeSpy spy;
    found = GetDiskIdentityFromWmi(&got.serial, &got.model, &got.firmware);
    inits = spy.init_results();
    uninits = spy.uninit_calls();
    APTTYPEQUALIFIER qualifier;
    ::CoGetApartmentType(&after, &qualifier);
  });
  EXPECT_FALSE(found);
  EXPECT_EQ(std::vector<HRESULT>{RPC_E_CHANGED_MODE}, inits);
  EXPECT_EQ(0, uninits);
  EXPECT_EQ(APTTYPE_MTA, after);
}

// Wine's PhysicalDrive0 opens and answers the property query, but its
// descriptor names no strings; no other drive exists.
TEST(DiskIdentityRealSystemTest, WineDrivesReportNoStrings) {
  Strings got;
  bool found = true;
  RunOnThread(Apartment::kMultithreaded, [&] {
    found = GetDiskIdentity(&got.serial, &got.model, &got.firmware);
  });
  EXPECT_FALSE(found);
  EXPECT_EQ("keep-s", got.serial);
  EXPECT_EQ("keep-m", got.model);
  EXPECT_EQ("keep-f", got.firmware);
}

}  // namespace
}  // namespace device_identity
