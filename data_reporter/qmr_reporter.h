#ifndef DATA_REPORTER_QMR_REPORTER_H_
#define DATA_REPORTER_QMR_REPORTER_H_

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace data_reporter {

// Sent in every request's custom part as "reporter_version".
extern const char kQmrReporterVersion[];

// The one serialisation of everything the service receives: compact, UTF-8
// kept as it is. Throws nlohmann::json::type_error on invalid UTF-8 rather
// than altering it.
std::string DumpCompactJson(const nlohmann::json& value);

// Client of the event-collection service: holds the fixed parts of every
// request and posts one event per Send, synchronously, over HTTPS.
class QmrReporter {
 public:
  // host is an ASCII host name; the service listens on its port 443.
  explicit QmrReporter(const std::string& host);
  ~QmrReporter();
  QmrReporter(const QmrReporter&) = delete;
  QmrReporter& operator=(const QmrReporter&) = delete;

  void SetHeader(const std::string& app_channel, int32_t app_id,
                 const std::string& app_name, const std::string& app_version);
  void SetCustom(const std::string& guid);
  void SetUser(uint64_t device_id, const std::string& user_id,
               const std::string& user_unique_id);

  // Posts {"events":[{"event","params"}],"header","user"} to "/v1/json".
  // False when a step failed or the answer carries the failure mark; then
  // last_error says why (it may stay empty when the answer's length could
  // not be read).
  bool Send(const std::string& event, const nlohmann::json& params);

  // The body Send posts, compact UTF-8. False when a text in it is not
  // valid UTF-8.
  bool BuildRequestBody(const std::string& event, const nlohmann::json& params,
                        std::string* body) const;

  nlohmann::json header;
  nlohmann::json custom;
  nlohmann::json user;
  std::wstring host;
  std::string last_error;
};

// The numeric device id of the user part: h = h * 31 + byte, bytes read as
// signed, modulo 2^32.
uint32_t HashDeviceId(const std::string& text);

// The header's channel; this launcher has none.
std::string GetAppChannel();

}  // namespace data_reporter

#endif  // DATA_REPORTER_QMR_REPORTER_H_
