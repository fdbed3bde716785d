// The full wait for an upload answer that never comes: three minutes, so it
// runs only when STOVREL_LONG_TESTS=1 is set and is skipped otherwise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/strings/utf_string_conversions.h"
#include "testing/helpers/test_util.h"
#include "tests/dump_courier_fixture.h"

namespace dump_courier_test {
namespace {

TEST_F(DumpCourierTest, NoAnswerWithinTheWaitIsAFailedUpload) {
  if (testing_util::GetEnv(L"STOVREL_LONG_TESTS") != L"1")
    GTEST_SKIP() << "set STOVREL_LONG_TESTS=1 to wait the full 180 s";
  SetEnv(L"VELQUIN_STAND_IN_CALLBACK", L"none");
  const ULONGLONG start = ::GetTickCount64();
  const CourierRun courier = Run(Arguments(), 240000);
  const ULONGLONG elapsed = ::GetTickCount64() - start;
  EXPECT_GE(elapsed, 180000u);
  EXPECT_EQ(courier.run.exit_code, 0u);
  ASSERT_EQ(courier.lines.size(), 6u);
  EXPECT_EQ(courier.lines[3], "[dump_uploader]velquin init ret 1");
  EXPECT_EQ(courier.lines[4].rfind("[dump_uploader]upload ", 0), 0u);
  EXPECT_EQ(courier.lines[5], "[dump_uploader]upload dump 0");
  // The dump stays behind though nobody answered.
  EXPECT_EQ(TempFiles().size(), 2u);
}

}  // namespace
}  // namespace dump_courier_test
