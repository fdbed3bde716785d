#include "device_identity/md5_hasher.h"

#include <string>
#include <vector>

#include "base/strings/string_number_conversions.h"
#include "gtest/gtest.h"

namespace device_identity {
namespace {

// Feeds data in pieces of the given sizes, cycling through them.
std::string Digest(const std::vector<uint8_t>& data,
                   const std::vector<uint32_t>& pieces) {
  Md5Hasher hasher;
  hasher.Init();
  size_t offset = 0;
  for (size_t i = 0; offset < data.size(); ++i) {
    uint32_t piece = pieces[i % pieces.size()];
    if (piece > data.size() - offset)
      piece = static_cast<uint32_t>(data.size() - offset);
    hasher.Update(data.data() + offset, piece);
    offset += piece;
  }
  uint8_t digest[16];
  hasher.Final(digest);
  return base::HexEncodeLower(digest, sizeof(digest));
}

std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Not a repeated byte, so a block compressed twice or out of order shows.
std::vector<uint8_t> Pattern(size_t length) {
  std::vector<uint8_t> data(length);
  for (size_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
  return data;
}

const std::vector<uint32_t> kWhole = {0xFFFFFFFFu};

TEST(Md5HasherTest, Rfc1321TestSuite) {
  // clang-format off
  const struct {
    const char* input;
    const char* digest;
  } kCases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"1234567890123456789012345678901234567890123456789012345678901234567890"
       "1234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    EXPECT_EQ(c.digest, Digest(Bytes(c.input), kWhole))
        << '"' << c.input << '"';
  }
}

// Lengths around the padding and block boundaries, each fed whole and in
// pieces that leave the buffer at every interesting fill level.
TEST(Md5HasherTest, BoundaryLengthsInAnySplit) {
  // clang-format off
  const struct {
    size_t length;
    const char* digest;
  } kCases[] = {
      {55, "52c0e574e1198de5fe3f8f11440dcb1b"},
      {56, "46c9907fc908ee68b1e7b8e71286a518"},
      {63, "a62f6d59e837867693f042f5b8f5a236"},
      {64, "7160b8fb5e9e4023d549c3971fbaeead"},
      {65, "70bd662e7aefbda85a0f7244167b7897"},
      {119, "e84905d4214f4d1ca56c2cdcc152b143"},
      {120, "e3eb5a6c8669ea01a8c185b8abc8a5dc"},
      {128, "10b2da1a82f16d99a81a7203fe9f02cb"},
      {1000, "10046f077f2082ac19676b8079f1cb1a"},
  };
  // clang-format on
  const std::vector<std::vector<uint32_t>> kSplits = {
      kWhole, {1},   {3},     {63},    {64},      {65},   {127},
      {128},  {129}, {64, 1}, {1, 64}, {10, 118}, {0, 7},
  };
  for (const auto& c : kCases) {
    const std::vector<uint8_t> data = Pattern(c.length);
    for (const auto& split : kSplits) {
      EXPECT_EQ(c.digest, Digest(data, split))
          << "length " << c.length << ", first piece " << split[0];
    }
  }
}

TEST(Md5HasherTest, MillionBytesCountedAcrossManyUpdates) {
  const std::vector<uint8_t> data(1000000, 'a');
  EXPECT_EQ("7707d6ae4e027c70eea2a935c2296f21", Digest(data, {4093}));
}

TEST(Md5HasherTest, ByteCountCarriesIntoHighWord) {
  Md5Hasher hasher;
  hasher.Init();
  hasher.byte_count_low = 0xFFFFFFC0u;
  const std::vector<uint8_t> blocks = Pattern(128);
  hasher.Transform(blocks.data(), 128);
  EXPECT_EQ(0x40u, hasher.byte_count_low);
  EXPECT_EQ(1u, hasher.byte_count_high);
}

}  // namespace
}  // namespace device_identity
