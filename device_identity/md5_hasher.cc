/*
 * Computes an MD5 digest incrementally. Init sets the four chaining words and zeroes the counters.
 * Update fills buffer and passes whole 64-byte blocks to Transform, which advances the 64-bit byte
 * count and runs CompressBlock on each block. Update holds back the final bytes so that Final can
 * pad them, append the message length in bits, compress the last one or two blocks and write the
 * four words out in little-endian order. Init must come first, and Final ends a message.
 */
#include "device_identity/md5_hasher.h"

#include <string.h>

namespace device_identity {

namespace {

inline uint32_t RotateLeft(uint32_t x, int n) {
  // n is always between 4 and 23 from kShifts, so neither shift reaches 32.
  return (x << n) | (x >> (32 - n));
}

inline uint32_t LoadLittleEndian(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

inline void StoreLittleEndian(uint32_t v, uint8_t* p) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Per-step additive constants: floor(abs(sin(i + 1)) * 2^32).
const uint32_t kSineTable[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a,
    0xa8304613, 0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be,
    0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340,
    0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8,
    0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c,
    0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92,
    0xffeff47d, 0x85845dd1, 0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1,
    0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// One row per round of 16 steps, indexed by step modulo 4.
const int kShifts[4][4] = {
    {7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

}  // namespace

void Md5Hasher::Init() {
  state[0] = 0x67452301;
  state[1] = 0xefcdab89;
  state[2] = 0x98badcfe;
  state[3] = 0x10325476;
  byte_count_low = 0;
  byte_count_high = 0;
  pending = 0;
}

void Md5Hasher::AddToByteCount(uint32_t len) {
  byte_count_low += len;
  // The low word wrapped below what was just added, so one carries into the high word.
  if (byte_count_low < len) ++byte_count_high;
}

void Md5Hasher::CompressBlock(const uint8_t* block) {
  uint32_t words[16];
  for (int i = 0; i < 16; ++i) words[i] = LoadLittleEndian(block + 4 * i);

  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    // Each round of 16 steps uses its own mixing function and its own order of message words.
    const int round = i / 16;
    uint32_t f;
    int word;
    switch (round) {
      case 0:
        f = (b & c) | (~b & d);
        word = i;
        break;
      case 1:
        f = (d & b) | (~d & c);
        word = (5 * i + 1) % 16;
        break;
      case 2:
        f = b ^ c ^ d;
        word = (3 * i + 5) % 16;
        break;
      default:
        f = c ^ (b | ~d);
        word = (7 * i) % 16;
        break;
    }
    // For example, step 17 is in round 1, reads word (85 + 1) % 16 = 6 and rotates by
    // kShifts[1][1] = 9.
    const uint32_t next_b = b + RotateLeft(a + f + kSineTable[i] + words[word],
                                           kShifts[round][i % 4]);
    a = d;
    d = c;
    c = b;
    b = next_b;
  }
  // Adding the block's starting values back in chains this block to every earlier one.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

void Md5Hasher::Transform(const uint8_t* blocks, uint32_t len) {
  AddToByteCount(len);
  // Callers pass only multiples of 64, so every byte counted is also compressed.
  for (uint32_t offset = 0; offset + 64 <= len; offset += 64)
    CompressBlock(blocks + offset);
}

void Md5Hasher::Update(const uint8_t* data, uint32_t len) {
  if (pending > 0) {
    // Free space in a 128-byte buffer. With pending 10 and len 100, all 100 bytes are taken and
    // pending becomes 110. Because that exceeds 64, one block is compressed and the 46 bytes left
    // move to the front.
    uint32_t take = 128 - pending;
    if (take > len) take = len;
    memcpy(buffer + pending, data, take);
    pending += take;
    data += take;
    len -= take;
    if (pending > 64) {
      const uint32_t whole = pending & ~63u;
      Transform(buffer, whole);
      pending -= whole;
      memmove(buffer, buffer + whole, pending);
    }
  }
  // Any input still left here means the buffer was just emptied above.
  if (len > 64) {
    // Keep the last 1 to 64 bytes back, so Final always has them to pad.
    const uint32_t whole = (len - 1) & ~63u;
    Transform(data, whole);
    data += whole;
    len -= whole;
  }
  if (len > 0) {
    // pending is 0 here unless len is already 0.
    memcpy(buffer + pending, data, len);
    pending += len;
  }
}

void Md5Hasher::Final(uint8_t out[16]) {
  AddToByteCount(pending);
  // Padding needs one 0x80 byte plus 8 length bytes. With pending 56 or more these do not fit in
  // the first block, so the length goes at 120 and two blocks are compressed.
  const uint32_t padded_end = pending < 56 ? 56 : 120;
  buffer[pending] = 0x80;
  memset(buffer + pending + 1, 0, padded_end - pending - 1);
  const uint32_t bits_low = byte_count_low << 3;
  // Multiplying the byte count by 8 moves its top three low-word bits into the high word.
  const uint32_t bits_high = (byte_count_high << 3) | (byte_count_low >> 29);
  StoreLittleEndian(bits_low, buffer + padded_end);
  StoreLittleEndian(bits_high, buffer + padded_end + 4);
  for (uint32_t offset = 0; offset < padded_end + 8; offset += 64)
    CompressBlock(buffer + offset);
  // Clears the tail, so the buffer holds no stale bytes.
  pending = 0;
  for (int i = 0; i < 4; ++i) StoreLittleEndian(state[i], out + 4 * i);
}

}  // namespace device_identity
