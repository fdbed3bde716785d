// A program that asks for more than any allocation ends with the
// out-of-memory exception, non-continuable, after recording why and how much.
// (An allocation that merely fails needs a limit on the address space that
// only the host can set: tests/oom_fail_test.sh.)
#include <gtest/gtest.h>

#include <string>

#include "base/strings/utf_string_conversions.h"
#include "testing/helpers/test_util.h"

namespace {

using testing_util::BinDir;
using testing_util::ReadFileToString;
using testing_util::RunProcess;
using testing_util::ScopedTempDir;

struct OomCase {
  const char* mode;
  const char* expected_prefix;
  unsigned long long size;
};

void PrintTo(const OomCase& c, std::ostream* os) { *os << c.mode; }

class OomTest : public ::testing::TestWithParam<OomCase> {};

TEST_P(OomTest, EndsWithOomExceptionAfterItsNotes) {
  const OomCase& c = GetParam();
  ScopedTempDir temp;
  const base::FilePath report = temp.path().Append(L"report.txt");
  const std::wstring command =
      L"\"" + BinDir().Append(L"oom_child.exe").value() + L"\" " +
      base::ASCIIToWide(c.mode) + L" \"" + report.value() + L"\"";
  const auto result = RunProcess({.command_line = command});
  ASSERT_TRUE(result.started);
  EXPECT_EQ(result.exit_code, 0xE0000008u);

  std::string text;
  ASSERT_TRUE(ReadFileToString(report, &text));
  const std::string expected = std::string(c.expected_prefix) +
                               std::to_string(c.size) + "#\n" +
                               std::to_string(EXCEPTION_NONCONTINUABLE) + " " +
                               std::to_string(c.size) + "\n";
  EXPECT_EQ(text, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, OomTest,
    ::testing::Values(
        OomCase{"excessive",
                "crash_reason:pa_oom#crash_detail:pa_excessive_allocation_size#"
                "crash_requesting_size:",
                0x7FFFFFFFFFFFFFFFull},
        // A throwing request just past the largest allocation.
        OomCase{"excessive_just_past",
                "crash_reason:pa_oom#crash_detail:pa_excessive_allocation_size#"
                "crash_requesting_size:",
                (1ull << 31) + 1}),
    [](const auto& info) { return std::string(info.param.mode); });

// The nothrow form answers a request larger than any allocation with null:
// the process goes on and no out-of-memory note is written.
TEST(OomNothrowTest, ExcessiveRequestAnswersNull) {
  ScopedTempDir temp;
  const base::FilePath report = temp.path().Append(L"report.txt");
  const auto result = RunProcess(
      {.command_line = L"\"" + BinDir().Append(L"oom_child.exe").value() +
                       L"\" excessive_nothrow \"" + report.value() + L"\""});
  ASSERT_TRUE(result.started);
  EXPECT_EQ(result.exit_code, 4u) << std::hex << result.exit_code;
  std::string text;
  ASSERT_TRUE(ReadFileToString(report, &text));
  EXPECT_EQ(text, "null\n\n");
}

}  // namespace
