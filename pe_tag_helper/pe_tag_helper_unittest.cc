// The tag reader over small files on disk, with the exact lines it logs.
#include "pe_tag_helper/pe_tag_helper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/strings/utf_string_conversions.h"
#include "testing/helpers/log_capture.h"
#include "testing/helpers/tag_stamper.h"
#include "testing/helpers/test_util.h"

namespace pe_tag_helper {
namespace {

using testing_util::LogFormat;
using testing_util::MakeTag;
using testing_util::ScopedLogCapture;
using testing_util::ScopedTempDir;
using testing_util::TagLayout;
using testing_util::WriteStringToFile;

std::string Logged(const std::string& message) {
  return "pe_tag_helper.cc E: " + message;
}

// Bytes standing in for an executable image in front of the tag.
const std::string kImage =
    std::string("MZ\x90\0\3\0\0\0", 8) + std::string(56, 'x');

std::string Le32(uint32_t value) {
  std::string bytes;
  for (int i = 0; i < 4; ++i)
    bytes.push_back(static_cast<char>(value >> (8 * i)));
  return bytes;
}

struct TagCase {
  const char* name;
  std::string file;
  bool found;
  std::string text;
  std::vector<std::string> lines;
};

std::vector<TagCase> TagCases() {
  const std::string wrong_prefix =
      MakeTag("{}", TagLayout{"Korvander-PE-Tag-", 1, std::nullopt});
  const std::string image_no_tag = kImage + "tail";  // "tail" as a length
  const uint32_t tail_length = 0x6c696174;
  // clang-format off
  std::vector<TagCase> cases = {
      {"LengthZero", kImage + Le32(0), false, "", {Logged("tag length is zero")}},
      {"NoTagLengthBeyondFile", image_no_tag, false, "",
       {Logged("pe tag whole length is" + std::to_string(tail_length)),
        Logged("offset is out of range. offset=" +
               std::to_string(0ull - (tail_length - image_no_tag.size())) +
               ", typesize=1, bufsize=" + std::to_string(image_no_tag.size())),
        Logged("fail to get tag from pe format")}},
      {"LengthBeyondFile", kImage + Le32(1000), false, "",
       {Logged("pe tag whole length is1000"),
        Logged("offset is out of range. offset=" +
               std::to_string(0ull - (1000 - (kImage.size() + 4))) +
               ", typesize=1, bufsize=" + std::to_string(kImage.size() + 4)),
        Logged("fail to get tag from pe format")}},
      {"LengthIsFileSize", kImage + Le32(static_cast<uint32_t>(kImage.size() + 4)),
       false, "",
       {Logged("pe tag whole length is68"), Logged("tag prefix mismatch")}},
      {"LengthIsFileSizePlusOne",
       kImage + Le32(static_cast<uint32_t>(kImage.size() + 5)), false, "",
       {Logged("pe tag whole length is69"),
        Logged("offset is out of range. offset=18446744073709551615, "
               "typesize=1, bufsize=68"),
        Logged("fail to get tag from pe format")}},
      {"ThreeByteFile", "abc", false, "",
       {Logged("offset is out of range. offset=18446744073709551615, "
               "typesize=4, bufsize=3")}},
      {"EmptyFile", "", false, "",
       {Logged("offset is out of range. offset=18446744073709551612, "
               "typesize=4, bufsize=0")}},
      {"LengthShorterThanPrefix", kImage + Le32(8), false, "",
       {Logged("pe tag whole length is8"), Logged("tag prefix mismatch")}},
      {"PrefixMismatch", kImage + wrong_prefix, false, "",
       {Logged("pe tag whole length is24"), Logged("tag prefix mismatch")}},
      {"Found", kImage + MakeTag(R"({"app_id":7})"), true, R"({"app_id":7})",
       {Logged("pe tag whole length is34")}},
      {"PrefixThenNul", kImage + MakeTag(""), true, "",
       {Logged("pe tag whole length is22")}},
      {"ExtraNuls", kImage + MakeTag("{}", TagLayout{kPeTagPrefix, 6, std::nullopt}),
       true, "{}", {Logged("pe tag whole length is29")}},
      // The text runs into the length field (23 = 0x17) up to its first 0.
      {"NoTerminator", kImage + MakeTag("{}", TagLayout{kPeTagPrefix, 0, std::nullopt}),
       true, "{}\x17", {Logged("pe tag whole length is23")}},
      {"NulInsideText", kImage + MakeTag(std::string("{}\0{\"a\":1}", 10)), true,
       "{}", {Logged("pe tag whole length is32")}},
      {"TagIsWholeFile", MakeTag("{}"), true, "{}",
       {Logged("pe tag whole length is24")}},
      {"TwoTagsLastWins",
       kImage + MakeTag(R"({"first":1})") + MakeTag(R"({"second":2})"), true,
       R"({"second":2})", {Logged("pe tag whole length is34")}},
      {"NotJsonHandedOutAsIs", kImage + MakeTag("not json \xff"), true,
       "not json \xff", {Logged("pe tag whole length is32")}},
  };
  // clang-format on
  return cases;
}

TEST(PeTagHelperTest, ReadsTagsFromFiles) {
  ScopedTempDir dir;
  for (const TagCase& c : TagCases()) {
    SCOPED_TRACE(c.name);
    const base::FilePath path = dir.path().Append(base::UTF8ToWide(c.name));
    ASSERT_TRUE(WriteStringToFile(path, c.file));
    std::string tag = "unchanged";
    bool found = false;
    ScopedLogCapture capture(LogFormat::kFileSeverityAndMessage);
    {
      PeTagHelper helper(kPeTagPrefix);
      found = helper.GetTag(path.value(), &tag);
    }
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(tag, c.found ? c.text : "unchanged");
    EXPECT_EQ(capture.lines(), c.lines);
  }
}

// No tag, the caller's string unchanged, and the one line with the path.
void ExpectUnreadable(const base::FilePath& path) {
  ScopedLogCapture capture(LogFormat::kFileSeverityAndMessage);
  PeTagHelper helper(kPeTagPrefix);
  std::string tag = "unchanged";
  EXPECT_FALSE(helper.GetTag(path.value(), &tag));
  EXPECT_EQ(tag, "unchanged");
  EXPECT_EQ(capture.lines(),
            std::vector<std::string>{
                Logged("fail to read file:" + base::WideToUTF8(path.value()))});
}

TEST(PeTagHelperTest, MissingFileLogsItsPath) {
  ScopedTempDir dir;
  const base::FilePath path = dir.path().Append(L"missing_\u00e9\u20ac.exe");
  ExpectUnreadable(path);
}

TEST(PeTagHelperTest, EmptyPathCannotBeRead) {
  ScopedLogCapture capture(LogFormat::kFileSeverityAndMessage);
  PeTagHelper helper(kPeTagPrefix);
  std::string tag;
  EXPECT_FALSE(helper.GetTag(L"", &tag));
  EXPECT_EQ(capture.lines(),
            std::vector<std::string>{Logged("fail to read file:")});
}

// A folder and file name outside ASCII open like any other path.
TEST(PeTagHelperTest, PathOutsideAscii) {
  ScopedTempDir dir;
  const base::FilePath folder = dir.path().Append(L"\u0441\u0442\u043e\u0432");
  ASSERT_TRUE(::CreateDirectoryW(folder.value().c_str(), nullptr));
  const base::FilePath path = folder.Append(L"\u542f\u52a8\u5668_\u00e9.exe");
  ASSERT_TRUE(WriteStringToFile(path, kImage + MakeTag(R"({"oversea":true})")));
  ScopedLogCapture capture(LogFormat::kFileSeverityAndMessage);
  PeTagHelper helper(kPeTagPrefix);
  std::string tag;
  EXPECT_TRUE(helper.GetTag(path.value(), &tag));
  EXPECT_EQ(tag, R"({"oversea":true})");
}

// Nothing is cached: each lookup reads the file as it is now.
TEST(PeTagHelperTest, EachLookupReadsTheFileAgain) {
  ScopedTempDir dir;
  const base::FilePath path = dir.path().Append(L"app.exe");
  ASSERT_TRUE(WriteStringToFile(path, kImage + MakeTag("{\"n\":1}")));
  ScopedLogCapture capture(LogFormat::kFileSeverityAndMessage);
  PeTagHelper helper(kPeTagPrefix);
  std::string tag;
  ASSERT_TRUE(helper.GetTag(path.value(), &tag));
  EXPECT_EQ(tag, "{\"n\":1}");
  ASSERT_TRUE(testing_util::AppendTag(path, "{\"n\":2}"));
  ASSERT_TRUE(helper.GetTag(path.value(), &tag));
  EXPECT_EQ(tag, "{\"n\":2}");
}

// The running executable can be read while it runs, and the built launcher
// stamped by the test helper carries its tag.
TEST(PeTagHelperTest, RunningAndStampedExecutables) {
  wchar_t self[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  ScopedLogCapture capture(LogFormat::kFileSeverityAndMessage);
  {
    PeTagHelper helper(kPeTagPrefix);
    std::string tag;
    EXPECT_FALSE(helper.GetTag(self, &tag));
    EXPECT_FALSE(capture.lines().empty());
  }
  ScopedTempDir dir;
  base::FilePath launcher;
  ASSERT_TRUE(testing_util::StampLauncherCopy(dir.path(), R"({"app_id":5})", {},
                                              &launcher));
  PeTagHelper helper(kPeTagPrefix);
  std::string tag;
  EXPECT_TRUE(helper.GetTag(launcher.value(), &tag));
  EXPECT_EQ(tag, R"({"app_id":5})");
}

// Files far larger than any launcher, with the tag at their end and zeros
// (holes) in front of it: read in one allocation of the file's size. A file
// whose memory cannot be had is unreadable; the process goes on.
TEST(PeTagHelperTest, LargeFiles) {
  const std::string tag = MakeTag(R"({"app_id":7})");
  // clang-format off
  const struct {
    const char* name;
    uint64_t size;
    bool found;
  } cases[] = {
      // A buffer grown by doubling asked for more than the allocator serves
      // from here on.
      {"OneGiBAndOneByte", (1ull << 30) + 1, true},
      // Beyond the largest allocation.
      {"OverTwoGiB", (1ull << 31) + 1, false},
  };
  // clang-format on
  ScopedTempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const base::FilePath path = dir.path().Append(base::UTF8ToWide(c.name));
    ASSERT_TRUE(testing_util::WriteSparseFile(path, kImage, c.size, tag));
    ScopedLogCapture capture(LogFormat::kFileSeverityAndMessage);
    std::string text = "unchanged";
    {
      PeTagHelper helper(kPeTagPrefix);
      EXPECT_EQ(helper.GetTag(path.value(), &text), c.found);
    }
    EXPECT_EQ(text, c.found ? R"({"app_id":7})" : "unchanged");
    EXPECT_EQ(capture.lines(),
              std::vector<std::string>{
                  c.found ? Logged("pe tag whole length is" +
                                   std::to_string(tag.size()))
                          : Logged("fail to read file:" +
                                   base::WideToUTF8(path.value()))});
    ::DeleteFileW(path.value().c_str());
  }
}

// Run by tests/address_space_limit_test.sh with the process's address space
// limited below 2 GiB: a file whose memory cannot be had is unreadable.
TEST(PeTagHelperTest, NoMemoryForTheFileIsUnreadable) {
  if (testing_util::GetEnv(L"STOVREL_ADDRESS_SPACE_LIMITED").empty())
    GTEST_SKIP() << "needs tests/address_space_limit_test.sh";
  ScopedTempDir dir;
  const base::FilePath path = dir.path().Append(L"two_gib.exe");
  ASSERT_TRUE(
      testing_util::WriteSparseFile(path, kImage, 1ull << 31, MakeTag("{}")));
  ExpectUnreadable(path);
}

TEST(PeTagHelperTest, GetDataAtBoundsAreExact) {
  ScopedTempDir dir;
  const base::FilePath path = dir.path().Append(L"eight.bin");
  ASSERT_TRUE(WriteStringToFile(path, "01234567"));
  PeTagHelper helper(kPeTagPrefix);
  ASSERT_EQ(helper.ReadFile(path.value()), 0);
  ScopedLogCapture capture(LogFormat::kFileSeverityAndMessage);
  const char* last = helper.GetDataAt<char>(7, 0);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(*last, '7');
  EXPECT_NE(helper.GetDataAt<uint32_t>(2, 2), nullptr);
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_EQ(helper.GetDataAt<char>(8, 0), nullptr);
  EXPECT_EQ(helper.GetDataAt<uint32_t>(3, 2), nullptr);
  // A sum beyond 64 bits is out of range, never wrapped to a small offset.
  EXPECT_EQ(helper.GetDataAt<char>(~0ull, 2), nullptr);
  EXPECT_EQ(helper.GetDataAt<uint32_t>(~0ull - 2, 0), nullptr);
  EXPECT_EQ(
      capture.lines(),
      (std::vector<std::string>{
          Logged("offset is out of range. offset=8, typesize=1, bufsize=8"),
          Logged("offset is out of range. offset=5, typesize=4, bufsize=8"),
          Logged("offset is out of range. offset=1, typesize=1, bufsize=8"),
          Logged("offset is out of range. offset=18446744073709551613, "
                 "typesize=4, bufsize=8")}));
}

}  // namespace
}  // namespace pe_tag_helper
