#include "data_reporter/device_id_string.h"

#include "device_identity/device_id.h"

namespace data_reporter {

std::string GetDeviceIdString() {
  char buffer[device_identity::kDeviceIdHexLength + 1] = {};
  if (!device_identity::GetDeviceIdHex(buffer,
                                       device_identity::kDeviceIdHexLength)) {
    return std::string();
  }
  return std::string(buffer);
}

}  // namespace data_reporter
