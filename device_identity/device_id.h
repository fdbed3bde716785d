#ifndef DEVICE_IDENTITY_DEVICE_ID_H_
#define DEVICE_IDENTITY_DEVICE_ID_H_

#include <stdint.h>

namespace device_identity {

// The device identifier: MD5 of the MAC text, followed, when a drive
// answers, by " serial model firmware".
const int kDeviceIdSize = 16;
const int kDeviceIdHexLength = 32;

// Writes the identifier as 32 lower-case hex digits and a NUL at index 32.
// len counts characters without the terminator and must be at least 32; out
// must hold at least 33 bytes and at least len bytes. On false out is left
// untouched.
bool GetDeviceIdHex(char* out, int len);

// Copies the identifier into out[0..15], computing it on the first call and
// keeping it for the rest of the process once computed. len must be at least
// 16. On false out is untouched (too short) or all zero (nothing computed).
bool GetDeviceIdBytes(uint8_t* out, int len);

// Computes the identifier afresh; false, with out untouched, when no MAC
// address is found.
bool ComputeDeviceIdBytes(uint8_t out[16]);

// For tests only: empties the process's device-id cache.
void ResetDeviceIdCacheForTesting();

}  // namespace device_identity

#endif  // DEVICE_IDENTITY_DEVICE_ID_H_
