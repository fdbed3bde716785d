#include "base/logging.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace logging {
namespace {

std::vector<std::string>* g_lines = nullptr;

bool Capture(LogSeverity, const char*, int, size_t message_start,
             const std::string& str) {
  g_lines->push_back(str.substr(message_start));
  return true;
}

class LoggingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_lines = &lines_;
    SetLogMessageHandler(&Capture);
  }
  void TearDown() override {
    SetLogMessageHandler(nullptr);
    g_lines = nullptr;
  }

  std::vector<std::string> lines_;
};

TEST_F(LoggingTest, PlogAppendsTheLastErrorAndLeavesIt) {
  ::SetLastError(ERROR_FILE_NOT_FOUND);
  PLOG(ERROR) << "CreateFileW " << 7;
  ASSERT_EQ(lines_.size(), 1u);
  // The system's text differs between systems; the code does not.
  const std::string& line = lines_[0];
  EXPECT_EQ(line.rfind("CreateFileW 7: ", 0), 0u) << line;
  EXPECT_NE(line.find("(0x2)\n"), std::string::npos) << line;
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(LoggingTest, ElogTakesTheGivenCodeAndLogLeavesTheLastError) {
  ::SetLastError(ERROR_ACCESS_DENIED);
  ELOG(ERROR, 0x80072EFDul) << "WinHttpSendRequest";
  LOG(INFO) << "plain";
  ASSERT_EQ(lines_.size(), 2u);
  EXPECT_NE(lines_[0].find("(0x80072EFD)\n"), std::string::npos) << lines_[0];
  EXPECT_EQ(lines_[1], "plain\n");
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(SystemErrorCodeToStringTest, UnknownCodeStillNamesTheCode) {
  const std::string text = SystemErrorCodeToString(0xDEADBEEF);
  EXPECT_TRUE(text.ends_with("(0xDEADBEEF)")) << text;
}

}  // namespace
}  // namespace logging
