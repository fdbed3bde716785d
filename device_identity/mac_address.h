#ifndef DEVICE_IDENTITY_MAC_ADDRESS_H_
#define DEVICE_IDENTITY_MAC_ADDRESS_H_

#include <string>

namespace device_identity {

// MAC text: two upper-case hex digits per address byte, no separators; empty
// means "no address". Nothing here keeps state, logs or writes.

// The first adapter with a gateway (its permanent address when the current
// one is locally administered); failing that, a NetBIOS adapter's address.
std::string GetMacAddressText();

// The address of the first adapter that has a gateway, or the permanent
// address of that adapter when its current address is locally administered.
std::string GetGatewayAdapterMacAddress();

// The burned-in address that the driver of adapter_name reports.
std::string GetPermanentMacAddress(const std::string& adapter_name);

// The address of the last LANA that answers an adapter-status request.
std::string GetNetbiosMacAddress();

}  // namespace device_identity

#endif  // DEVICE_IDENTITY_MAC_ADDRESS_H_
