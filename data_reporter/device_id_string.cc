// Apart from the event code, so that programs that only need the device id
// text (the crash-report settings) link without the launch constants.
#include "data_reporter/launch_reporter.h"

#include "device_identity/device_id.h"

std::string GetDeviceIdString() {
  char buffer[device_identity::kDeviceIdHexLength + 1] = {};
  if (!device_identity::GetDeviceIdHex(buffer, device_identity::kDeviceIdHexLength)) return std::string();
  return std::string(buffer);
}
