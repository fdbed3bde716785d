#ifndef TESTING_HELPERS_FAKE_SYSTEM_CALLS_H_
#define TESTING_HELPERS_FAKE_SYSTEM_CALLS_H_

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "device_identity/system_calls.h"

namespace device_identity {

// Stands in for the hardware this machine lacks. While alive it replaces
// the device-identity system calls; each part left unset (use_fake_* false)
// goes to the real system. Counts what was asked, and checks that every
// fake handle handed out is closed.
class FakeSystem {
 public:
  struct Adapter {
    std::string name;
    std::vector<uint8_t> address;
    bool has_gateway = false;
    // When set, the PhysicalAddressLength reported instead of the size.
    ULONG length_override = 0;
  };
  struct Drive {
    bool opens = true;
    bool query_succeeds = true;
    std::vector<uint8_t> answer;  // the descriptor bytes, up to 2048
  };
  struct Lana {
    UCHAR number = 0;
    bool reset_succeeds = true;
    bool status_succeeds = true;
    std::vector<uint8_t> address;  // 6 bytes
  };

  FakeSystem();
  ~FakeSystem();
  FakeSystem(const FakeSystem&) = delete;
  FakeSystem& operator=(const FakeSystem&) = delete;

  // A descriptor with the three strings stored behind its header.
  static std::vector<uint8_t> Descriptor(const std::string& serial,
                                         const std::string& model,
                                         const std::string& firmware);
  // Patches a 32-bit field of a descriptor (offsets are at 16, 20, 24).
  static void SetField(std::vector<uint8_t>* answer, size_t at, uint32_t value);
  static const size_t kProductIdOffsetField = 16;
  static const size_t kProductRevisionOffsetField = 20;
  static const size_t kSerialNumberOffsetField = 24;

  // Adapter list.
  bool use_fake_adapters = false;
  std::vector<Adapter> adapters;
  ULONG adapter_list_result = ERROR_SUCCESS;

  // Permanent-address devices, by adapter name. A name not listed does not
  // open; an empty address makes the query fail.
  bool use_fake_permanent = false;
  std::map<std::string, std::vector<uint8_t>> permanent;
  DWORD permanent_returned_override = 0;  // bytes the "driver" claims

  // Physical drives by number; numbers not listed do not exist.
  bool use_fake_drives = false;
  std::map<int, Drive> drives;

  // NetBIOS.
  bool use_fake_netbios = false;
  bool netbios_enum_succeeds = true;
  UCHAR lana_length_override = 0xFF;  // 0xFF: the number of lanas below
  std::vector<Lana> lanas;

  // What was asked.
  int adapter_list_calls = 0;
  std::vector<std::string> permanent_opens;
  std::vector<int> drive_opens;
  std::vector<std::string> netbios_log;  // "enum", "reset 3", "astat 3"
  int open_fake_handles = 0;

 private:
  SystemCalls calls_;
};

}  // namespace device_identity

#endif  // TESTING_HELPERS_FAKE_SYSTEM_CALLS_H_
