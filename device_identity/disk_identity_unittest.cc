#include "device_identity/disk_identity.h"

// clang-format off
#include <windows.h>
#include <wbemcli.h>
// clang-format on

#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/doubles/fake_wmi.h"
#include "testing/helpers/com_test_util.h"
#include "testing/helpers/fake_system_calls.h"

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

using testing_util::RegisteredFakeWmiLocator;
using testing_util::WmiDrive;
using testing_util::WmiGetFails;
using testing_util::WmiInt;
using testing_util::WmiNull;
using testing_util::WmiNullString;
using testing_util::WmiString;
using testing_util::WmiValue;

WmiDrive DriveNamed(const WmiValue& name, const wchar_t* serial = L"SN") {
  return {{L"Name", name},
          {L"SerialNumber", WmiString(serial)},
          {L"Model", WmiString(L"Model")},
          {L"FirmwareRevision", WmiString(L"FW")}};
}

// Notes the thread's CoUninitialize in the fake's journal, so that it shows
// where it came among the releases.
class UninitializeNoter : public CoInitializeSpy {
 public:
  explicit UninitializeNoter(const RegisteredFakeWmiLocator& fake)
      : fake_(fake) {}
  HRESULT STDMETHODCALLTYPE PreUninitialize(DWORD refs) override {
    fake_.Note(L"CoUninitialize");
    return CoInitializeSpy::PreUninitialize(refs);
  }

 private:
  const RegisteredFakeWmiLocator& fake_;
};

// The WMI route against a fake locator registered in the prefix, which
// lists drive objects with names, as Windows does and Wine does not.
TEST(DiskIdentityFakeWmiTest, FindsDriveZeroByNameInAnyCase) {
  const WmiDrive kDriveZero =
      DriveNamed(WmiString(L"\\\\.\\physicaldrive0"), L"SN-0");
  // clang-format off
  const struct {
    const char* label;
    std::vector<WmiDrive> drives;
    bool found;
    Strings expected;
  } kCases[] = {
      {"exact name", {kDriveZero}, true, {"SN-0", "Model", "FW"}},
      {"upper case",
       {DriveNamed(WmiString(L"\\\\.\\PHYSICALDRIVE0"), L"SN-U")}, true,
       {"SN-U", "Model", "FW"}},
      {"mixed case",
       {DriveNamed(WmiString(L"\\\\.\\PhysicalDrive0"), L"SN-M")}, true,
       {"SN-M", "Model", "FW"}},
      {"after other drives",
       {DriveNamed(WmiString(L"\\\\.\\PHYSICALDRIVE1"), L"SN-1"),
        DriveNamed(WmiString(L"\\\\.\\PHYSICALDRIVE10"), L"SN-10"),
        DriveNamed(WmiString(L"\\\\.\\PhysicalDRIVE0"), L"SN-0b")},
       true, {"SN-0b", "Model", "FW"}},
      {"other drives only",
       {DriveNamed(WmiString(L"\\\\.\\PHYSICALDRIVE10")),
        DriveNamed(WmiString(L"\\\\.\\PHYSICALDRIVE1")),
        DriveNamed(WmiString(L"PHYSICALDRIVE0"))},
       false, {}},
      {"no drive listed", {}, false, {}},
      // A name that is no string ends the search, drive 0 after it unseen.
      {"name null", {DriveNamed(WmiNull()), kDriveZero}, false, {}},
      {"name a number", {DriveNamed(WmiInt(0)), kDriveZero}, false, {}},
      {"name missing, as Wine's",
       {DriveNamed(WmiGetFails(WBEM_E_NOT_FOUND)), kDriveZero}, false, {}},
      // A string-typed name without a string names no drive.
      {"name a string without text",
       {DriveNamed(WmiNullString()), kDriveZero}, true,
       {"SN-0", "Model", "FW"}},
      // Properties that are no strings leave their outputs as they were.
      {"properties not strings",
       {{{L"Name", WmiString(L"\\\\.\\PHYSICALDRIVE0")},
         {L"SerialNumber", WmiNull()},
         {L"Model", WmiInt(5)},
         {L"FirmwareRevision", WmiNullString()}}},
       true, {}},
      {"properties missing or refused",
       {{{L"Name", WmiString(L"\\\\.\\physicaldrive0")},
         {L"SerialNumber", WmiGetFails(WBEM_E_ACCESS_DENIED)},
         {L"Model", WmiString(L"Only Model")}}},
       true, {"keep-s", "Only Model", "keep-f"}},
      {"empty strings are used",
       {{{L"Name", WmiString(L"\\\\.\\physicaldrive0")},
         {L"SerialNumber", WmiString(L"")},
         {L"Model", WmiString(L"")},
         {L"FirmwareRevision", WmiString(L"")}}},
       true, {"", "", ""}},
  };
  // clang-format on
  RegisteredFakeWmiLocator fake;
  ASSERT_TRUE(fake.ok());
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(fake.Answer(c.drives));
    Strings got;
    bool found = !c.found;
    RunOnThread(Apartment::kNone, [&] {
      found = GetDiskIdentityFromWmi(&got.serial, &got.model, &got.firmware);
    });
    EXPECT_EQ(c.found, found);
    EXPECT_EQ(c.expected.serial, got.serial);
    EXPECT_EQ(c.expected.model, got.model);
    EXPECT_EQ(c.expected.firmware, got.firmware);
    EXPECT_EQ(0, fake.LiveObjects()) << "a WMI object was not released";
  }
}

// What the locator is asked, in order, and that every object is released,
// drive objects first and the locator last, before COM is left.
TEST(DiskIdentityFakeWmiTest, AsksInOrderAndReleasesBeforeLeavingCom) {
  RegisteredFakeWmiLocator fake;
  ASSERT_TRUE(fake.ok());
  ASSERT_TRUE(
      fake.Answer({DriveNamed(WmiString(L"\\\\.\\PHYSICALDRIVE1")),
                   DriveNamed(WmiString(L"\\\\.\\PHYSICALDRIVE0"), L"SN-0"),
                   DriveNamed(WmiString(L"\\\\.\\PHYSICALDRIVE2"))}));
  Strings got;
  bool found = false;
  int uninits = -1;
  RunOnThread(Apartment::kNone, [&] {
    UninitializeNoter noter(fake);
    found = GetDiskIdentityFromWmi(&got.serial, &got.model, &got.firmware);
    uninits = noter.uninit_calls();
  });
  EXPECT_TRUE(found);
  EXPECT_EQ("SN-0", got.serial);
  EXPECT_EQ(1, uninits);
  const std::vector<std::wstring> expected = {
      L"ConnectServer ROOT\\CIMV2,0",
      L"SetBlanket 10,0,no principal,3,3,no identity,0",
      L"ExecQuery WQL,SELECT * FROM Win32_DiskDrive,0x30",
      L"Next -1,1",
      L"Get drive 0 Name,0",
      L"release drive 0",
      L"Next -1,1",
      L"Get drive 1 Name,0",
      L"Get drive 1 SerialNumber,0",
      L"Get drive 1 Model,0",
      L"Get drive 1 FirmwareRevision,0",
      L"release drive 1",
      L"release enumerator",
      L"release services",
      L"release locator",
      L"CoUninitialize",
  };
  EXPECT_EQ(expected, fake.Journal());
}

// Property values are converted in the thread's ANSI code page, not the
// process's; what the code page lacks becomes its default character.
TEST(DiskIdentityFakeWmiTest, ConvertsInTheThreadsCodePage) {
  ASSERT_NE(1251u, ::GetACP()) << "the thread's code page must differ";
  RegisteredFakeWmiLocator fake;
  ASSERT_TRUE(fake.ok());
  ASSERT_TRUE(
      fake.Answer({{{L"Name", WmiString(L"\\\\.\\PHYSICALDRIVE0")},
                    {L"SerialNumber", WmiString(L"S/N 42")},
                    {L"Model", WmiString(L"\u0414\u0438\u0441\u043a \u3042")},
                    {L"FirmwareRevision", WmiString(L"\u0412.1")}}}));
  Strings got;
  bool found = false;
  RunOnThread(Apartment::kNone, [&] {
    // Russian: code page 1251. The thread ends with it.
    ASSERT_TRUE(::SetThreadLocale(
        MAKELCID(MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT), SORT_DEFAULT)));
    found = GetDiskIdentityFromWmi(&got.serial, &got.model, &got.firmware);
  });
  EXPECT_TRUE(found);
  EXPECT_EQ("S/N 42", got.serial);
  EXPECT_EQ("\xC4\xE8\xF1\xEA ?", got.model);
  EXPECT_EQ("\xC2.1", got.firmware);
}

}  // namespace
}  // namespace device_identity
