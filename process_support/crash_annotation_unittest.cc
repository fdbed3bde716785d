#include "process_support/crash_annotation.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace process_support {
namespace {

TEST(CrashAnnotationTest, RecordsFollowEachOtherUnchanged) {
  auto buffer = std::make_unique<CrashAnnotationBuffer>();
  buffer->SetReason("pa_oom");
  buffer->SetDetail("pa_normal_oom");
  buffer->Append("crash_requesting_size", "4096");
  buffer->Append("k:ey#", "va:l#ue");
  buffer->Append("crash_requesting_size", "4096");
  EXPECT_STREQ(buffer->text(),
               "crash_reason:pa_oom#crash_detail:pa_normal_oom#"
               "crash_requesting_size:4096#k:ey#:va:l#ue#"
               "crash_requesting_size:4096#");
  EXPECT_TRUE(buffer->reason_set());
  EXPECT_TRUE(buffer->detail_set());
}

TEST(CrashAnnotationTest, NullArgumentsChangeNothing) {
  auto buffer = std::make_unique<CrashAnnotationBuffer>();
  buffer->Append(nullptr, "v");
  buffer->Append("k", nullptr);
  buffer->SetReason(nullptr);
  buffer->SetDetail(nullptr);
  EXPECT_STREQ(buffer->text(), "");
  EXPECT_EQ(buffer->used(), 0u);
  EXPECT_FALSE(buffer->reason_set());
  EXPECT_FALSE(buffer->detail_set());
}

TEST(CrashAnnotationTest, RecordPastTheEndIsCutAndLaterOnesDropped) {
  auto buffer = std::make_unique<CrashAnnotationBuffer>();
  // 15990 bytes of records, leaving room for 10.
  const std::string filler(15990 - 3, 'x');  // "k:" + filler + "#"
  buffer->Append("k", filler.c_str());
  ASSERT_EQ(buffer->used(), 15990u);
  buffer->Append("key", "0123456789");  // 15 bytes, 10 of room
  const std::string text(buffer->text());
  EXPECT_EQ(text.size(), kCrashAnnotationBufferSize - 1);
  EXPECT_EQ(text.substr(15990), "key:01234");
  EXPECT_EQ(buffer->text()[kCrashAnnotationBufferSize - 1], '\0');
  EXPECT_GE(buffer->used(), kCrashAnnotationBufferSize);

  buffer->Append("more", "x");
  buffer->SetReason("pa_oom");
  buffer->SetDetail("pa_normal_oom");
  EXPECT_EQ(std::string(buffer->text()), text);
  EXPECT_TRUE(buffer->reason_set());
  EXPECT_TRUE(buffer->detail_set());
}

TEST(CrashAnnotationTest, RecordThatExactlyFillsLeavesRoomForNul) {
  auto buffer = std::make_unique<CrashAnnotationBuffer>();
  const std::string filler(kCrashAnnotationBufferSize - 3, 'y');  // 16000 bytes
  buffer->Append("k", filler.c_str());
  EXPECT_EQ(std::string(buffer->text()).size(), kCrashAnnotationBufferSize - 1);
  EXPECT_EQ(buffer->text()[kCrashAnnotationBufferSize - 1], '\0');
}

TEST(CrashAnnotationTest, ProcessBufferTakesTheFreeFunctions) {
  AppendCrashAnnotation(nullptr, "x");
  SetCrashReason(nullptr);
  EXPECT_FALSE(GetCrashAnnotationBuffer().reason_set());
  AppendCrashAnnotation("a", "b");
  SetCrashReason("r");
  SetCrashDetail("d");
  EXPECT_STREQ(GetCrashAnnotationBuffer().text(),
               "a:b#crash_reason:r#crash_detail:d#");
}

}  // namespace
}  // namespace process_support
