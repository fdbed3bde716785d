// Answers that break HTTP while the reporter receives and reads them, sent
// as they stand by the loopback event server: what Send makes of a failed
// read, and that the answer's failure mark still counts after one.
#include "data_reporter/qmr_reporter.h"

#include <windows.h>
#include <winhttp.h>

#include <gtest/gtest.h>

#include <string>

#include "testing/doubles/event_server.h"

namespace data_reporter {
namespace {

using testing_util::EventServer;

constexpr char kChunkedHead[] =
    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: "
    "close\r\n\r\n";

TEST(QmrReporterAnswerTest, BrokenAnswersFailTheSend) {
  struct Case {
    const char* name;
    std::string raw;
    std::string last_error;
  };
  // clang-format off
  const Case cases[] = {
      // The read fails before any byte of the answer: no text to keep.
      {"unreadable chunk size", std::string(kChunkedHead) + "zz\r\nabc\r\n",
       ""},
      {"no HTTP status line", "garbage\r\n\r\n",
       "WinHttpReceiveResponse error: " +
           std::to_string(ERROR_WINHTTP_INVALID_SERVER_RESPONSE) + " "},
      // What was read before the encoding broke still carries the mark.
      {"mark, then a broken chunk",
       std::string(kChunkedHead) + "7\r\n{\"e\":1}\r\nzz\r\nabc\r\n",
       "{\"e\":1}"},
  };
  // clang-format on
  EventServer server;
  ASSERT_TRUE(server.Start()) << server.error();
  size_t requests = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(server.SetRawResponse(c.raw));
    QmrReporter reporter("localhost");
    EXPECT_FALSE(reporter.Send("ev", nullptr));
    EXPECT_EQ(reporter.last_error, c.last_error);
    // The request itself went out each time.
    EXPECT_EQ(server.Requests().size(), ++requests);
  }
}

}  // namespace
}  // namespace data_reporter
