#ifndef DEVICE_IDENTITY_DISK_IDENTITY_H_
#define DEVICE_IDENTITY_DISK_IDENTITY_H_

#include <string>

namespace device_identity {

// Physical drives 0 to kMaxPhysicalDrives - 1 are asked, in that order.
const int kMaxPhysicalDrives = 16;

// Serial number, model and firmware revision of the first physical drive
// whose storage driver reports all three; failing that, of drive 0 through
// WMI. The strings are kept byte for byte. False when no source answered.
bool GetDiskIdentity(std::string* serial, std::string* model,
                     std::string* firmware);

// Drive 0's strings from WMI's Win32_DiskDrive. Initialises COM on the
// calling thread itself; on a thread in the multithreaded apartment it
// returns false. Sets each string it finds and leaves the others alone.
bool GetDiskIdentityFromWmi(std::string* serial, std::string* model,
                            std::string* firmware);

}  // namespace device_identity

#endif  // DEVICE_IDENTITY_DISK_IDENTITY_H_
