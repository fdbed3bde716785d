#include "device_identity/device_id.h"

#include <string.h>

#include <string>

#include "base/strings/string_number_conversions.h"
#include "base/synchronization/lock.h"
#include "device_identity/disk_identity.h"
#include "device_identity/mac_address.h"
#include "device_identity/md5_hasher.h"
#include "device_identity/system_calls.h"

namespace device_identity {
namespace {

struct DeviceIdCache {
  base::Lock lock;
  bool has_id = false;
  uint8_t id[kDeviceIdSize] = {};
};

DeviceIdCache& Cache() {
  static DeviceIdCache cache;  // thread-safe one-time initialisation
  return cache;
}

}  // namespace

bool GetDeviceIdHex(char* out, int len) {
  if (!out || len < kDeviceIdHexLength) return false;
  uint8_t id[kDeviceIdSize];
  if (!GetDeviceIdBytes(id, kDeviceIdSize)) return false;

  const std::string hex = base::HexEncodeLower(id, kDeviceIdSize);
  memset(out, 0, len);
  memcpy(out, hex.data(), kDeviceIdHexLength);
  out[kDeviceIdHexLength] = '\0';
  return true;
}

bool GetDeviceIdBytes(uint8_t* out, int len) {
  if (!out || len < kDeviceIdSize) return false;
  DeviceIdCache& cache = Cache();
  {
    base::AutoLock hold(cache.lock);
    if (cache.has_id) {
      memcpy(out, cache.id, kDeviceIdSize);
      return true;
    }
  }
  // The adapter, drive and WMI queries take time; run them unlocked. Two
  // threads that miss together each compute and store the same value.
  memset(out, 0, len);
  if (!ComputeDeviceIdBytes(out)) return false;

  base::AutoLock hold(cache.lock);
  memcpy(cache.id, out, kDeviceIdSize);
  cache.has_id = true;
  return true;
}

bool ComputeDeviceIdBytes(uint8_t out[16]) {
  std::string text = GetMacAddressText();
  if (text.empty()) return false;

  std::string serial, model, firmware;
  if (GetDiskIdentity(&serial, &model, &firmware)) {
    // Empty fields keep their separators, so the layout never shifts.
    text += ' ';
    text += serial;
    text += ' ';
    text += model;
    text += ' ';
    text += firmware;
  }

  Md5Hasher hasher;
  hasher.Init();
  hasher.Update(reinterpret_cast<const uint8_t*>(text.data()),
                static_cast<uint32_t>(text.size()));
  hasher.Final(out);
  return true;
}

void ResetDeviceIdCacheForTesting() {
  DeviceIdCache& cache = Cache();
  base::AutoLock hold(cache.lock);
  cache.has_id = false;
  memset(cache.id, 0, sizeof(cache.id));
}

}  // namespace device_identity
