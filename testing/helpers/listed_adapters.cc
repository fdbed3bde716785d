/*
 * Lists the machine's network adapters through GetAdaptersAddresses and reduces each to its name,
 * its physical address as hex text, and whether it has a gateway. FirstGatewayAdapterMacText
 * builds on ListAdapters and returns the address text of the first adapter with a gateway. Both
 * report failure through the error text.
 */
#include "testing/helpers/listed_adapters.h"

// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
// clang-format on

#include <algorithm>
#include <cstdint>

#include "base/strings/string_number_conversions.h"
#include "base/win/system_library.h"

namespace testing_util {

bool ListAdapters(std::vector<ListedAdapter>* adapters, std::string* error) {
  // Some test programs delay-load it, as the launcher does: loaded before
  // the first call.
  if (!base::win::LoadSystemLibrary(L"iphlpapi.dll")) {
    *error =
        "iphlpapi.dll cannot be loaded: " + std::to_string(::GetLastError());
    return false;
  }
  // The first call only asks for the needed size; the second call, with a buffer of that size,
  // fills the list.
  ULONG size = 0;
  ::GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_INCLUDE_GATEWAYS, nullptr, nullptr,
                         &size);
  std::vector<uint8_t> buffer(size);
  auto* list = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
  const ULONG listed = ::GetAdaptersAddresses(
      AF_UNSPEC, GAA_FLAG_INCLUDE_GATEWAYS, nullptr, list, &size);
  // A size of zero counts as failure even if the second call succeeded, since the buffer would
  // hold no list.
  if (size == 0 || listed != ERROR_SUCCESS) {
    *error = "GetAdaptersAddresses failed: " + std::to_string(listed);
    return false;
  }
  // The output is cleared only after a successful listing, so a failure leaves the caller's vector
  // untouched.
  adapters->clear();
  for (const auto* a = list; a; a = a->Next) {
    // Clamped to the 8-byte PhysicalAddress array, so a larger reported length cannot read past
    // it.
    const size_t length =
        std::min<size_t>(a->PhysicalAddressLength, sizeof(a->PhysicalAddress));
    adapters->push_back({a->AdapterName ? a->AdapterName : "",
                         base::HexEncode(a->PhysicalAddress, length),
                         a->FirstGatewayAddress != nullptr});
  }
  return true;
}

std::string FirstGatewayAdapterMacText(std::string* error) {
  std::vector<ListedAdapter> adapters;
  if (!ListAdapters(&adapters, error)) return "";
  for (const ListedAdapter& adapter : adapters) {
    if (!adapter.has_gateway) continue;
    // Only the first adapter with a gateway is considered. An empty address there sets error but
    // still returns the empty text rather than trying the next adapter.
    if (adapter.mac_text.empty())
      *error = "the first adapter with a gateway has no address";
    return adapter.mac_text;
  }
  *error = "no adapter with a gateway";
  return "";
}

}  // namespace testing_util
