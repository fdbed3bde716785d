/*
 * Produces a device's MAC address as hex text by one of two routes, with every Windows call made
 * through the table from GetSystemCalls(). GetMacAddressText tries the adapter list first. There,
 * the first adapter with a gateway gives its address, and a locally administered address is
 * swapped for the permanent one that an NDIS query on the adapter's device returns. Only when that
 * route yields empty text does it turn to NetBIOS, which walks the enumerated LANAs from the last
 * and takes the first that answers both a reset and an adapter-status request.
 */
#include "device_identity/mac_address.h"

#include <stdint.h>
#include <string.h>

#include <vector>

#include "base/strings/string_number_conversions.h"
#include "device_identity/system_calls.h"

namespace device_identity {

namespace {

// From the DDK (ntddndis.h); not in the SDK headers every toolchain has.
const DWORD kIoctlNdisQueryGlobalStats = 0x00170002;
const DWORD kOid8023PermanentAddress = 0x01010101;

// Neither the adapter list nor the NDIS query gives more than this.
const size_t kMaxAddressBytes = 8;
const size_t kNetbiosAddressBytes = 6;
const DWORD kAdapterStatusSize = 600;

// Locally-administered bit set and group bit clear in the first byte.
bool IsLocallyAdministered(const std::string& text) {
  // Text shorter than two digits, such as the empty result of a zero-length address, is never
  // treated as local.
  if (text.size() < 2) return false;
  // The second hex digit is the low nibble of the first byte; 2, 6, A and E are exactly the
  // nibbles with 0x02 set and 0x01 clear, so a first byte of 0x0A gives 'A' and counts. This
  // depends on HexEncode writing upper case.
  const char c = text[1];
  return c == '2' || c == '6' || c == 'A' || c == 'E';
}

}  // namespace

std::string GetMacAddressText() {
  std::string text = GetGatewayAdapterMacAddress();
  if (!text.empty()) return text;
  return GetNetbiosMacAddress();
}

std::string GetGatewayAdapterMacAddress() {
  const SystemCalls& calls = GetSystemCalls();
  const ULONG kFlags = GAA_FLAG_INCLUDE_GATEWAYS;
  ULONG size = 0;
  // This sizing call passes no buffer and only reports the size needed in size, so its result is
  // ignored.
  calls.get_adapters_addresses(AF_UNSPEC, kFlags, nullptr, nullptr, &size);
  std::vector<uint8_t> buffer(size);
  PIP_ADAPTER_ADDRESSES first =
      size ? reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.data()) : nullptr;
  if (calls.get_adapters_addresses(AF_UNSPEC, kFlags, nullptr, first, &size) !=
      ERROR_SUCCESS) {
    return std::string();
  }

  PIP_ADAPTER_ADDRESSES adapter = first;
  while (adapter && !adapter->FirstGatewayAddress) adapter = adapter->Next;
  if (!adapter) return std::string();

  size_t length = adapter->PhysicalAddressLength;
  // Capped at 8 bytes, so a claimed length of 200 still encodes only 8.
  if (length > kMaxAddressBytes) length = kMaxAddressBytes;
  std::string text = base::HexEncode(adapter->PhysicalAddress, length);
  // The replacement is taken as it comes. A failed permanent query empties the text, and a
  // permanent address that is itself local is kept without a second test.
  if (IsLocallyAdministered(text)) {
    // A randomised or user-set address changes; the burned-in one does not.
    text = GetPermanentMacAddress(adapter->AdapterName ? adapter->AdapterName
                                                       : "");
  }
  return text;
}

std::string GetPermanentMacAddress(const std::string& adapter_name) {
  const SystemCalls& calls = GetSystemCalls();
  // Prefixes the adapter name with the device namespace, giving for example \\.\{b}; an empty name
  // leaves only the prefix.
  const std::string path = "\\\\.\\" + adapter_name;
  const ScopedDeviceHandle device(calls.create_file_a(
      path.c_str(), GENERIC_READ | GENERIC_WRITE,
      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!device.is_valid()) return std::string();

  // The OID goes in as the input buffer and selects what the query reads into address.
  DWORD oid = kOid8023PermanentAddress;
  uint8_t address[kMaxAddressBytes] = {};
  DWORD returned = 0;
  std::string text;
  if (calls.device_io_control(device.get(), kIoctlNdisQueryGlobalStats, &oid,
                              sizeof(oid), address, sizeof(address), &returned,
                              nullptr)) {
    // Never trust the driver's count beyond the buffer it was given.
    text = base::HexEncode(
        address, returned < sizeof(address) ? returned : sizeof(address));
  }
  return text;
}

std::string GetNetbiosMacAddress() {
  const SystemCalls& calls = GetSystemCalls();
  LANA_ENUM lanas = {};
  NCB ncb = {};
  ncb.ncb_command = NCBENUM;
  ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&lanas);
  ncb.ncb_length = sizeof(lanas);
  if (calls.netbios(&ncb) != NRC_GOODRET) return std::string();

  // Counting down from the last entry makes the highest-listed LANA that answers win. The int cast
  // makes a length of 0 start at -1, so the loop never runs.
  for (int i = static_cast<int>(lanas.length) - 1; i >= 0; --i) {
    NCB reset = {};
    reset.ncb_command = NCBRESET;
    reset.ncb_lana_num = lanas.lana[i];
    // A LANA whose reset fails is skipped without a status request.
    if (calls.netbios(&reset) != NRC_GOODRET) continue;

    uint8_t status[kAdapterStatusSize] = {};
    NCB query = {};
    query.ncb_command = NCBASTAT;
    query.ncb_lana_num = lanas.lana[i];
    // Only two bytes of the call name are set; the rest stay zero from the initialiser.
    memcpy(query.ncb_callname, "* ", 2);
    query.ncb_buffer = status;
    query.ncb_length = sizeof(status);
    if (calls.netbios(&query) != NRC_GOODRET) continue;
    // adapter_address opens ADAPTER_STATUS.
    return base::HexEncode(status, kNetbiosAddressBytes);
  }
  // Reached when no LANA is listed or none answers both requests.
  return std::string();
}

}  // namespace device_identity
