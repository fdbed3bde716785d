#ifndef DEVICE_IDENTITY_MD5_HASHER_H_
#define DEVICE_IDENTITY_MD5_HASHER_H_

#include <stdint.h>

namespace device_identity {

// Incremental MD5 (RFC 1321). Lives on the caller's stack; no heap use.
struct Md5Hasher {
  void Init();
  void Update(const uint8_t* data, uint32_t len);
  void Final(uint8_t out[16]);
  // Compresses len / 64 whole blocks and counts len input bytes.
  void Transform(const uint8_t* blocks, uint32_t len);

  uint32_t state[4];
  uint32_t byte_count_low;
  uint32_t byte_count_high;
  uint32_t pending;  // bytes waiting in buffer, 0 to 64 between calls
  uint8_t buffer[128];

 private:
  void AddToByteCount(uint32_t len);
  void CompressBlock(const uint8_t* block);
};

}  // namespace device_identity

#endif  // DEVICE_IDENTITY_MD5_HASHER_H_
