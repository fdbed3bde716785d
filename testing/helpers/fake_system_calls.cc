/*
 * Provides test doubles for the device-identity system calls. The FakeSystem constructor points
 * g_fake at itself and installs a table of six fakes through SetSystemCallsForTesting. Each fake
 * takes g_fake_lock and reads the fields a test has set. It passes through to the real call when
 * its use_fake_* flag is off; otherwise it records the request, checks its arguments with gtest,
 * and answers from the fake data. Fake handles come from two numeric ranges, so DeviceIoControl
 * and CloseHandle can tell them apart from real ones, and open_fake_handles counts opens against
 * closes until the destructor removes the table and checks that the count is zero. Because g_fake
 * is a single pointer, the fakes answer from the instance that installed it last.
 */
#include "testing/helpers/fake_system_calls.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <winioctl.h>
#include <iterator>
#include <mutex>

#include "gtest/gtest.h"

namespace device_identity {

namespace {

// Ties the header's offset constants to the real structure layout, so that Descriptor patches the
// fields that the code under test reads.
static_assert(offsetof(STORAGE_DEVICE_DESCRIPTOR, ProductIdOffset) ==
              FakeSystem::kProductIdOffsetField);
static_assert(offsetof(STORAGE_DEVICE_DESCRIPTOR, ProductRevisionOffset) ==
              FakeSystem::kProductRevisionOffsetField);
static_assert(offsetof(STORAGE_DEVICE_DESCRIPTOR, SerialNumberOffset) ==
              FakeSystem::kSerialNumberOffsetField);

// Dereferenced without a null check by every fake, so the fakes may only run while a FakeSystem is
// alive.
FakeSystem* g_fake = nullptr;
// Tests may probe from several threads at once.
std::recursive_mutex g_fake_lock;

// Fake handles: far from anything the system hands out.
const uintptr_t kPermanentHandleBase = 0x7A000000;
// Permanent handles are base plus the entry's position in the permanent map; drive handles are
// base plus the drive number. Both the position and the number must stay below kHandleSpan for the
// handle to be recognised.
const uintptr_t kDriveHandleBase = 0x7B000000;
const uintptr_t kHandleSpan = 0x1000;

bool InRange(HANDLE h, uintptr_t base) {
  const uintptr_t v = reinterpret_cast<uintptr_t>(h);
  // Half-open range: base itself counts as fake, but base + 0x1000 does not.
  return v >= base && v < base + kHandleSpan;
}

bool IsFakeHandle(HANDLE h) {
  return InRange(h, kPermanentHandleBase) || InRange(h, kDriveHandleBase);
}

ULONG WINAPI FakeGetAdaptersAddresses(ULONG family, ULONG flags, PVOID reserved,
                                      PIP_ADAPTER_ADDRESSES addresses,
                                      PULONG size) {
  std::lock_guard<std::recursive_mutex> hold(g_fake_lock);
  FakeSystem& fake = *g_fake;
  if (!fake.use_fake_adapters)
    return ::GetAdaptersAddresses(family, flags, reserved, addresses, size);
  ++fake.adapter_list_calls;
  EXPECT_EQ(static_cast<ULONG>(AF_UNSPEC), family);
  EXPECT_EQ(static_cast<ULONG>(GAA_FLAG_INCLUDE_GATEWAYS), flags);

  // Each adapter is stored with its gateway and name storage, so that the pointers set below point
  // into the caller's own buffer.
  struct Entry {
    IP_ADAPTER_ADDRESSES adapter;
    IP_ADAPTER_GATEWAY_ADDRESS_LH gateway;
    char name[64];
  };
  // One spare Entry beyond the adapters, so two adapters need 3 * sizeof(Entry).
  const ULONG needed =
      static_cast<ULONG>(sizeof(Entry) * (fake.adapters.size() + 1));
  // The size check comes first, so a sizing call with no buffer always gets ERROR_BUFFER_OVERFLOW
  // and the size, even when the configured result is a failure or the list is empty.
  if (!addresses || *size < needed) {
    *size = needed;
    return ERROR_BUFFER_OVERFLOW;
  }
  if (fake.adapter_list_result != ERROR_SUCCESS)
    return fake.adapter_list_result;
  // An empty list is only reported once a large enough buffer is given.
  if (fake.adapters.empty()) return ERROR_NO_DATA;

  Entry* entries = reinterpret_cast<Entry*>(addresses);
  for (size_t i = 0; i < fake.adapters.size(); ++i) {
    const FakeSystem::Adapter& a = fake.adapters[i];
    Entry& e = entries[i];
    memset(&e, 0, sizeof(e));
    e.adapter.Length = sizeof(e.adapter);
    // snprintf truncates names to 63 characters and always terminates them.
    snprintf(e.name, sizeof(e.name), "%s", a.name.c_str());
    e.adapter.AdapterName = e.name;
    // PhysicalAddress holds 8 bytes, so longer addresses are cut to 8 bytes.
    memcpy(e.adapter.PhysicalAddress, a.address.data(),
           a.address.size() < 8 ? a.address.size() : 8);
    // The override lets a test report a length that differs from the bytes actually copied.
    e.adapter.PhysicalAddressLength =
        a.length_override ? a.length_override
                          : static_cast<ULONG>(a.address.size());
    // The gateway entry stays zeroed; only whether the pointer is set carries meaning.
    if (a.has_gateway) e.adapter.FirstGatewayAddress = &e.gateway;
    e.adapter.Next =
        i + 1 < fake.adapters.size() ? &entries[i + 1].adapter : nullptr;
  }
  return ERROR_SUCCESS;
}

HANDLE WINAPI FakeCreateFileA(LPCSTR name, DWORD access, DWORD share,
                              LPSECURITY_ATTRIBUTES security, DWORD disposition,
                              DWORD flags, HANDLE template_file) {
  std::lock_guard<std::recursive_mutex> hold(g_fake_lock);
  FakeSystem& fake = *g_fake;
  if (!fake.use_fake_permanent) {
    return ::CreateFileA(name, access, share, security, disposition, flags,
                         template_file);
  }
  // Every name is logged, including ones that fail to open.
  fake.permanent_opens.push_back(name);
  EXPECT_EQ(static_cast<DWORD>(GENERIC_READ | GENERIC_WRITE), access);
  EXPECT_EQ(static_cast<DWORD>(OPEN_EXISTING), disposition);
  const std::string path(name);
  // Requires the "\\.\" prefix; the rest is the map key. For example, "\\.\{A1}" looks up "{A1}".
  if (path.compare(0, 4, "\\\\.\\") != 0) return INVALID_HANDLE_VALUE;
  const auto it = fake.permanent.find(path.substr(4));
  if (it == fake.permanent.end()) return INVALID_HANDLE_VALUE;
  // The handle encodes the entry's position in the sorted map. That position only stays valid if
  // the map is not changed while the handle is open.
  ++fake.open_fake_handles;
  return reinterpret_cast<HANDLE>(
      kPermanentHandleBase +
      static_cast<uintptr_t>(std::distance(fake.permanent.begin(), it)));
}

HANDLE WINAPI FakeCreateFileW(LPCWSTR name, DWORD access, DWORD share,
                              LPSECURITY_ATTRIBUTES security, DWORD disposition,
                              DWORD flags, HANDLE template_file) {
  std::lock_guard<std::recursive_mutex> hold(g_fake_lock);
  FakeSystem& fake = *g_fake;
  if (!fake.use_fake_drives) {
    return ::CreateFileW(name, access, share, security, disposition, flags,
                         template_file);
  }
  int number = -1;
  // Names that do not parse as "\\.\PhysicalDriveN" fail before being logged in drive_opens.
  if (swscanf(name, L"\\\\.\\PhysicalDrive%d", &number) != 1)
    return INVALID_HANDLE_VALUE;
  fake.drive_opens.push_back(number);
  EXPECT_EQ(0u, access);
  const auto it = fake.drives.find(number);
  // Drives that are not listed, or that are marked not to open, give INVALID_HANDLE_VALUE and are
  // not counted as open.
  if (it == fake.drives.end() || !it->second.opens) return INVALID_HANDLE_VALUE;
  ++fake.open_fake_handles;
  return reinterpret_cast<HANDLE>(kDriveHandleBase + number);
}

BOOL WINAPI FakeDeviceIoControl(HANDLE device, DWORD code, LPVOID in,
                                DWORD in_size, LPVOID out, DWORD out_size,
                                LPDWORD returned, LPOVERLAPPED overlapped) {
  std::lock_guard<std::recursive_mutex> hold(g_fake_lock);
  FakeSystem& fake = *g_fake;
  // Real handles go to the real call; only the two fake ranges are answered here.
  if (!IsFakeHandle(device)) {
    return ::DeviceIoControl(device, code, in, in_size, out, out_size, returned,
                             overlapped);
  }
  // Checks the exact code, input and output size, then finds the map entry by advancing from
  // begin() by the handle's offset from its base.
  if (InRange(device, kPermanentHandleBase)) {
    EXPECT_EQ(0x170002u, code);
    EXPECT_EQ(4u, in_size);
    EXPECT_EQ(0x01010101u, *static_cast<DWORD*>(in));
    EXPECT_EQ(8u, out_size);
    auto it = fake.permanent.begin();
    std::advance(it,
                 reinterpret_cast<uintptr_t>(device) - kPermanentHandleBase);
    const std::vector<uint8_t>& address = it->second;
    if (address.empty()) return FALSE;
    // Copies no more than the caller's buffer holds, while returned may claim the full address
    // size or the override.
    memcpy(out, address.data(),
           address.size() < out_size ? address.size() : out_size);
    *returned = fake.permanent_returned_override
                    ? fake.permanent_returned_override
                    : static_cast<DWORD>(address.size());
    return TRUE;
  }
  EXPECT_EQ(static_cast<DWORD>(IOCTL_STORAGE_QUERY_PROPERTY), code);
  EXPECT_EQ(sizeof(STORAGE_PROPERTY_QUERY), static_cast<size_t>(in_size));
  EXPECT_EQ(2048u, out_size);
  // The drive number is recovered from the handle. CreateFileW only hands out handles for listed
  // drives, so the entry already exists.
  const FakeSystem::Drive& drive = fake.drives[static_cast<int>(
      reinterpret_cast<uintptr_t>(device) - kDriveHandleBase)];
  if (!drive.query_succeeds) return FALSE;
  // The answer is cut to out_size, and returned matches what was copied.
  const size_t n =
      drive.answer.size() < out_size ? drive.answer.size() : out_size;
  memcpy(out, drive.answer.data(), n);
  *returned = static_cast<DWORD>(n);
  return TRUE;
}

BOOL WINAPI FakeCloseHandle(HANDLE handle) {
  std::lock_guard<std::recursive_mutex> hold(g_fake_lock);
  if (!IsFakeHandle(handle)) return ::CloseHandle(handle);
  // No real handle is closed; only the open count goes down.
  --g_fake->open_fake_handles;
  return TRUE;
}

UCHAR WINAPI FakeNetbios(PNCB ncb) {
  std::lock_guard<std::recursive_mutex> hold(g_fake_lock);
  FakeSystem& fake = *g_fake;
  if (!fake.use_fake_netbios) return ::Netbios(ncb);
  switch (ncb->ncb_command) {
    case NCBENUM: {
      fake.netbios_log.push_back("enum");
      EXPECT_EQ(256, ncb->ncb_length);
      if (!fake.netbios_enum_succeeds) return NRC_SYSTEM;
      LANA_ENUM* list = reinterpret_cast<LANA_ENUM*>(ncb->ncb_buffer);
      // With an override other than 0xFF, the reported length can differ from the number of
      // entries written just below.
      list->length = fake.lana_length_override != 0xFF
                         ? fake.lana_length_override
                         : static_cast<UCHAR>(fake.lanas.size());
      // Every lana's number is written whatever length is reported.
      for (size_t i = 0; i < fake.lanas.size(); ++i)
        list->lana[i] = fake.lanas[i].number;
      return NRC_GOODRET;
    }
    case NCBRESET:
    case NCBASTAT: {
      // Reset and adapter status both look up the lana by number; each request is logged as "reset
      // N" or "astat N".
      const bool reset = ncb->ncb_command == NCBRESET;
      fake.netbios_log.push_back((reset ? "reset " : "astat ") +
                                 std::to_string(ncb->ncb_lana_num));
      for (const FakeSystem::Lana& lana : fake.lanas) {
        if (lana.number != ncb->ncb_lana_num) continue;
        if (reset) return lana.reset_succeeds ? NRC_GOODRET : NRC_SYSTEM;
        // Adapter status expects the call name "*" padded with a space and zeros to NCBNAMSZ
        // bytes, and a 600-byte buffer.
        EXPECT_EQ(0, memcmp(ncb->ncb_callname, "* \0\0\0\0\0\0\0\0\0\0\0\0\0\0",
                            NCBNAMSZ));
        EXPECT_EQ(600, ncb->ncb_length);
        if (!lana.status_succeeds) return NRC_SYSTEM;
        // The whole stored address is copied; the caller's buffer is assumed to hold it.
        memcpy(ncb->ncb_buffer, lana.address.data(), lana.address.size());
        return NRC_GOODRET;
      }
      // NRC_BRIDGE answers any lana number that is not listed.
      return NRC_BRIDGE;
    }
    default:
      // Any other command fails the test and returns an error.
      ADD_FAILURE() << "unexpected NetBIOS command " << int(ncb->ncb_command);
      return NRC_SYSTEM;
  }
}

}  // namespace

FakeSystem::FakeSystem()
    : calls_{&FakeGetAdaptersAddresses, &FakeCreateFileA, &FakeCreateFileW,
             &FakeDeviceIoControl,      &FakeCloseHandle, &FakeNetbios} {
  // g_fake is set before the table is installed, so no fake can run while g_fake is null.
  g_fake = this;
  SetSystemCallsForTesting(&calls_);
}

FakeSystem::~FakeSystem() {
  // The table is removed before g_fake is cleared, the reverse of the constructor's order.
  SetSystemCallsForTesting(nullptr);
  g_fake = nullptr;
  EXPECT_EQ(0, open_fake_handles) << "a device handle was left open";
}

std::vector<uint8_t> FakeSystem::Descriptor(const std::string& serial,
                                            const std::string& model,
                                            const std::string& firmware) {
  // The header is all zeros, and the strings follow it, each with its terminating NUL, in the
  // order model, firmware, serial. For a header of H bytes and model "M1", the model is at H and
  // the firmware at H+3.
  std::vector<uint8_t> answer(sizeof(STORAGE_DEVICE_DESCRIPTOR), 0);
  auto append = [&answer](const std::string& text) {
    const uint32_t at = static_cast<uint32_t>(answer.size());
    answer.insert(answer.end(), text.begin(), text.end());
    answer.push_back(0);
    return at;
  };
  const uint32_t model_at = append(model);
  const uint32_t firmware_at = append(firmware);
  const uint32_t serial_at = append(serial);
  SetField(&answer, kProductIdOffsetField, model_at);
  SetField(&answer, kProductRevisionOffsetField, firmware_at);
  SetField(&answer, kSerialNumberOffsetField, serial_at);
  return answer;
}

void FakeSystem::SetField(std::vector<uint8_t>* answer, size_t at,
                          uint32_t value) {
  // Writes the value in host byte order at byte offset at; the caller must keep at + 4 within the
  // vector.
  memcpy(answer->data() + at, &value, sizeof(value));
}

}  // namespace device_identity
