// Debug lines reach a debugger as one OutputDebugString call each, bytes
// unchanged, with nothing added.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/helpers/debugger.h"
#include "testing/helpers/test_util.h"

namespace {

TEST(DebugLogTest, EachLineIsOneCallWithItsBytesUnchanged) {
  std::vector<std::string> lines;
  const testing_util::ProcessResult run =
      testing_util::RunCollectingDebugOutput(
          L"\"" +
              testing_util::BinDir().Append(L"debug_log_child.exe").value() +
              L"\"",
          &lines);
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.exit_code, 0u);
  // Wine's loader may add lines of its own; ours come in order.
  std::vector<std::string> ours;
  for (const std::string& line : lines) {
    if (line.rfind("[dump_uploader]", 0) == 0 || line.empty() ||
        line.find("|end") != std::string::npos) {
      ours.push_back(line);
    }
  }
  const std::vector<std::string> expected = {
      "[dump_uploader]pid=42, name=caf\xC3\xA9", "",
      std::string(6000, 'k') + "|end"};
  EXPECT_EQ(ours, expected);
}

}  // namespace
