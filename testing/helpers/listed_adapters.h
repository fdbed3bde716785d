#ifndef TESTING_HELPERS_LISTED_ADAPTERS_H_
#define TESTING_HELPERS_LISTED_ADAPTERS_H_

#include <string>
#include <vector>

namespace testing_util {

// A network adapter as the system lists it (GetAdaptersAddresses with
// gateways), for tests that hold the device identity to the real machine.
struct ListedAdapter {
  std::string name;
  // The current address as MAC text: two upper-case hex digits per byte, no
  // separators.
  std::string mac_text;
  bool has_gateway = false;
};

// The adapters in the system's order; false, with the reason in *error, when
// there is no list.
bool ListAdapters(std::vector<ListedAdapter>* adapters, std::string* error);

// The MAC text of the first adapter with a gateway, the one the device
// identifier takes; empty, with the reason in *error, when there is no list,
// no such adapter or no address on it.
std::string FirstGatewayAdapterMacText(std::string* error);

}  // namespace testing_util

#endif  // TESTING_HELPERS_LISTED_ADAPTERS_H_
