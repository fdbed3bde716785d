#ifndef DATA_REPORTER_DEVICE_ID_STRING_H_
#define DATA_REPORTER_DEVICE_ID_STRING_H_

#include <string>

namespace data_reporter {

// The device identifier as 32 lower-case hex characters, or empty when none
// can be computed. The identifier itself is computed once and cached by
// device_identity.
std::string GetDeviceIdString();

}  // namespace data_reporter

#endif  // DATA_REPORTER_DEVICE_ID_STRING_H_
