// The event-collection request: its body byte for byte, and real posts over
// HTTPS to the loopback event server, whose CA the test trusts.
#include "data_reporter/qmr_reporter.h"

#include <windows.h>
#include <winhttp.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/doubles/event_server.h"
#include "testing/helpers/log_capture.h"

namespace data_reporter {
namespace {

using testing_util::EventServer;
using testing_util::LogFormat;
using testing_util::RecordedRequest;
using testing_util::ScopedLogCapture;

// What Wine's default prefix tells a program without a manifest: Windows 7
// with service pack 1.0.
constexpr char kOsVersion[] = "6.1.7601 SP1";

std::string Body(const QmrReporter& reporter, const std::string& event,
                 const nlohmann::json& params) {
  std::string body;
  EXPECT_TRUE(reporter.BuildRequestBody(event, params, &body));
  return body;
}

// Every serialised number, flag and text of a filled reporter.
void Fill(QmrReporter* reporter) {
  reporter->SetHeader("beta", -1, "stovrel_project_launcher", "1.0.0");
  reporter->SetCustom("0123456789abcdef0123456789abcdef");
  reporter->SetUser(4294967295u, "", "0123456789abcdef0123456789abcdef");
}

std::string FilledBody(const std::string& params_text) {
  return R"({"events":[{"event":"shell_launcher_launch_complete","params":)" +
         params_text +
         R"(}],"header":{"app_channel":"beta","app_id":-1,)"
         R"("app_name":"stovrel_project_launcher","app_version":"1.0.0",)"
         R"("custom":{"guid":"0123456789abcdef0123456789abcdef",)"
         R"("reporter_version":"1.0.0"},"os_name":"windows","os_version":")" +
         std::string(kOsVersion) +
         R"("},"user":{"device_id":4294967295,"user_id":"",)"
         R"("user_is_login":false,)"
         R"("user_unique_id":"0123456789abcdef0123456789abcdef"}})";
}

TEST(QmrReporterBodyTest, PartsComeOutCompactInKeyOrder) {
  QmrReporter reporter("localhost");
  Fill(&reporter);
  struct Case {
    nlohmann::json params;
    std::string params_text;
  };
  // clang-format off
  const Case cases[] = {
      {nullptr, R"("null")"},
      {nlohmann::json::object(), R"("{}")"},
      // Set out of order, nested, quoted and outside ASCII: the parameters
      // travel as one escaped string, their keys sorted, UTF-8 unescaped.
      {{{"z", 1}, {"a", "say \"hi\" \\ \xC3\xA9"}, {"m", {{"k", -2}}}},
       R"("{\"a\":\"say \\\"hi\\\" \\\\ )"
       "\xC3\xA9"
       R"(\",\"m\":{\"k\":-2},\"z\":1}")"},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(Body(reporter, "shell_launcher_launch_complete", c.params),
              FilledBody(c.params_text))
        << c.params.dump();
  }
}

TEST(QmrReporterBodyTest, UnsetPartsGoOutAsNull) {
  QmrReporter reporter("localhost");
  EXPECT_EQ(Body(reporter, "ev", nullptr),
            R"({"events":[{"event":"ev","params":"null"}],)"
            R"("header":{"custom":null},"user":null})");

  // Only the user part: the header still carries a null custom part.
  reporter.SetUser(1, "u", "");
  EXPECT_EQ(Body(reporter, "ev", nullptr),
            R"({"events":[{"event":"ev","params":"null"}],)"
            R"("header":{"custom":null},"user":{"device_id":1,"user_id":"u",)"
            R"("user_is_login":true,"user_unique_id":""}})");
}

TEST(QmrReporterBodyTest, NumbersKeepTheirKind) {
  struct Case {
    int32_t app_id;
    uint64_t device_id;
    const char* app_id_text;
    const char* device_id_text;
  };
  for (const Case& c :
       {Case{-1, 0, "-1", "0"},
        Case{INT32_MIN, 2147483648u, "-2147483648", "2147483648"},
        Case{430651, 18446744073709551615u, "430651",
             "18446744073709551615"}}) {
    QmrReporter reporter("localhost");
    reporter.SetHeader("", c.app_id, "", "");
    reporter.SetUser(c.device_id, "", "");
    const auto body = nlohmann::json::parse(Body(reporter, "ev", nullptr));
    EXPECT_EQ(body["header"]["app_id"].dump(), c.app_id_text);
    EXPECT_TRUE(body["header"]["app_id"].is_number_integer());
    EXPECT_EQ(body["user"]["device_id"].dump(), c.device_id_text);
  }
}

TEST(QmrReporterBodyTest, LoginFollowsTheUserId) {
  struct Case {
    const char* user_id;
    bool logged_in;
  };
  for (const Case& c : {Case{"", false}, Case{"0", true}, Case{" ", true}}) {
    QmrReporter reporter("localhost");
    reporter.SetUser(7, c.user_id, "unique");
    EXPECT_EQ(reporter.user["user_is_login"], nlohmann::json(c.logged_in))
        << "user id '" << c.user_id << "'";
  }
}

TEST(QmrReporterBodyTest, SettersOverwriteTheirKeysAndSendLeavesPartsAlone) {
  QmrReporter reporter("localhost");
  reporter.SetUser(1, "first", "a");
  reporter.SetHeader("x", 1, "one", "1");
  reporter.SetHeader("y", 2, "two", "2");
  reporter.SetUser(2, "", "b");
  reporter.header["extra"] = true;  // a key no setter writes stays

  EXPECT_EQ(reporter.header.dump(),
            R"({"app_channel":"y","app_id":2,"app_name":"two",)"
            R"("app_version":"2","extra":true,"os_name":"windows",)"
            R"("os_version":")" +
                std::string(kOsVersion) + R"("})");
  EXPECT_EQ(reporter.user.dump(),
            R"({"device_id":2,"user_id":"","user_is_login":false,)"
            R"("user_unique_id":"b"})");

  // Building a body twice gives the same text and adds nothing to the
  // reporter's own header.
  const std::string first = Body(reporter, "ev", {{"n", 1}});
  EXPECT_EQ(first, Body(reporter, "ev", {{"n", 1}}));
  EXPECT_FALSE(reporter.header.contains("custom"));
  EXPECT_TRUE(reporter.custom.is_null());
}

TEST(QmrReporterBodyTest, InvalidUtf8IsRefusedBeforeAnythingIsSent) {
  ScopedLogCapture log(LogFormat::kFileAndMessage);
  QmrReporter reporter("localhost");
  const nlohmann::json params = {{"v", "bad \xFF byte"}};
  std::string body;
  EXPECT_FALSE(reporter.BuildRequestBody("ev", params, &body));

  // The same text in a part: Send fails on its own, without posting or
  // logging the request.
  reporter.SetCustom("\xC3");
  EXPECT_FALSE(reporter.Send("ev", nullptr));
  EXPECT_EQ(reporter.last_error, "Request data is not valid UTF-8");
  EXPECT_TRUE(log.lines().empty());
}

TEST(HashDeviceIdTest, KnownValues) {
  struct Case {
    std::string text;
    uint32_t hash;
  };
  // clang-format off
  const Case cases[] = {
      {"", 0u},
      {"abc", 96354u},
      {"\xFF", 4294967295u},  // the byte counts as -1
      {std::string("\x80\x7F", 2), 4294963455u},
      // Wraps modulo 2^32: 31^7 * '0' overflows 32 bits.
      {"00000000", 3121027072u},
      {"7598b725a578ee13656d280b6520f326", 2456345055u},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(HashDeviceId(c.text), c.hash) << "text '" << c.text << "'";
  }
}

// A running loopback server whose CA WinHTTP trusts.
class QmrReporterPostTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.Start()) << server_.error(); }

  EventServer server_;
};

TEST_F(QmrReporterPostTest, PostsTheLoggedBodyAsJson) {
  ScopedLogCapture log(LogFormat::kFileAndMessage);
  QmrReporter reporter("localhost");
  Fill(&reporter);
  const nlohmann::json params = {{"is_auto_run", 0}, {"error_codes", "[]"}};
  EXPECT_TRUE(reporter.Send("shell_launcher_launch_complete", params));
  EXPECT_EQ(reporter.last_error, "");

  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const RecordedRequest& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/v1/json");
  EXPECT_EQ(request.HeaderValues("Content-Type"),
            std::vector<std::string>{"application/json"});
  EXPECT_EQ(request.HeaderValues("Host"),
            std::vector<std::string>{"localhost"});
  const std::string expected =
      FilledBody(R"("{\"error_codes\":\"[]\",\"is_auto_run\":0}")");
  EXPECT_EQ(request.body, expected);
  EXPECT_EQ(log.lines(), std::vector<std::string>{
                             "qmr_reporter.cc: Request data: " + expected});
}

TEST_F(QmrReporterPostTest, FailureMarkInTheAnswer) {
  struct Case {
    std::string response;
    bool success;
  };
  // clang-format off
  const Case cases[] = {
      {R"({"e":0,"msg":"ok"})", true},
      {R"({"e":1,"msg":"bad app"})", false},
      {R"({"e": 0})", false},  // only the byte right after the colon counts
      {R"({"e":"0"})", false},
      {R"({"e":01})", true},
      {R"({"x":1,"e":)", true},  // nothing follows the mark
      {"", true},
      {R"({"error":1})", true},
      {R"({"E":1})", true},
      {R"({"e":0,"e":1})", true},  // the first mark decides
      {R"({"e":1,"e":0})", false},
      // The chunk counts up to its zero byte, so the mark behind it is unseen.
      {std::string(R"({"ok":1})") + '\0' + R"("e":1)", true},
  };
  // clang-format on
  for (const Case& c : cases) {
    ASSERT_TRUE(server_.SetResponse(c.response));
    QmrReporter reporter("localhost");
    EXPECT_EQ(reporter.Send("ev", nullptr), c.success) << c.response;
    EXPECT_EQ(reporter.last_error, c.success ? "" : c.response);
  }
  EXPECT_EQ(server_.Requests().size(), std::size(cases));
}

TEST_F(QmrReporterPostTest, EachSendIsItsOwnRequestAndStartsClean) {
  QmrReporter reporter("localhost");
  reporter.SetCustom("g");
  ASSERT_TRUE(server_.SetResponse(R"({"e":7})"));
  EXPECT_FALSE(reporter.Send("first", {{"n", 1}}));
  EXPECT_EQ(reporter.last_error, R"({"e":7})");

  ASSERT_TRUE(server_.SetResponse(R"({"e":0})"));
  EXPECT_TRUE(reporter.Send("second", {{"n", 2}}));
  EXPECT_EQ(reporter.last_error, "");

  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  const char* names[] = {"first", "second"};
  for (size_t i = 0; i < requests.size(); ++i) {
    const auto body = nlohmann::json::parse(requests[i].body);
    EXPECT_EQ(body["events"].size(), 1u);
    EXPECT_EQ(body["events"][0]["event"], names[i]);
    EXPECT_EQ(body["header"]["custom"]["guid"], "g");
  }
}

TEST(QmrReporterConnectionTest, ServerWithAnUntrustedCertificateGetsNothing) {
  EventServer server;
  EventServer::Options options;
  options.trust_ca = false;
  ASSERT_TRUE(server.Start(options)) << server.error();
  QmrReporter reporter("localhost");
  EXPECT_FALSE(reporter.Send("ev", nullptr));
  // Windows says ERROR_WINHTTP_SECURE_FAILURE; Wine 8 reports the refused
  // chain as ERROR_WINHTTP_SECURE_CHANNEL_ERROR.
  EXPECT_TRUE(reporter.last_error ==
                  "WinHttpSendRequest error: " +
                      std::to_string(ERROR_WINHTTP_SECURE_FAILURE) ||
              reporter.last_error ==
                  "WinHttpSendRequest error: " +
                      std::to_string(ERROR_WINHTTP_SECURE_CHANNEL_ERROR))
      << reporter.last_error;
  EXPECT_TRUE(server.Requests().empty());
}

// Only TLS 1.2 is offered: a server that cannot speak it gets nothing.
TEST(QmrReporterConnectionTest, ServerOnOldTlsVersions) {
  EventServer server;
  EventServer::Options options;
  options.old_tls_only = true;
  ASSERT_TRUE(server.Start(options)) << server.error();
  QmrReporter reporter("localhost");
  EXPECT_FALSE(reporter.Send("ev", nullptr));
  EXPECT_EQ(reporter.last_error.rfind("WinHttpSendRequest error: ", 0), 0u)
      << reporter.last_error;
  EXPECT_TRUE(server.Requests().empty());
}

TEST(QmrReporterConnectionTest, NothingListening) {
  QmrReporter reporter("localhost");
  EXPECT_FALSE(reporter.Send("ev", nullptr));
  EXPECT_EQ(reporter.last_error,
            "WinHttpSendRequest error: " +
                std::to_string(ERROR_WINHTTP_CANNOT_CONNECT));
  // The reporter stays usable: a later Send starts from an empty text.
  EventServer server;
  ASSERT_TRUE(server.Start()) << server.error();
  EXPECT_TRUE(reporter.Send("ev", nullptr));
  EXPECT_EQ(reporter.last_error, "");
}

}  // namespace
}  // namespace data_reporter
