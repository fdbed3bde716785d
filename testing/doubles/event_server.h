#ifndef TESTING_DOUBLES_EVENT_SERVER_H_
#define TESTING_DOUBLES_EVENT_SERVER_H_

#include <windows.h>
#include <wincrypt.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "testing/helpers/test_util.h"

namespace testing_util {

// One request as the event server received it.
struct RecordedRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // When the server had the whole request, in ms since 1970 (UTC).
  int64_t received_ms = 0;

  // Every value of the header name (compared without case), in order.
  std::vector<std::string> HeaderValues(const std::string& name) const;
};

// The HTTPS event-collection stand-in (testing/doubles/event_server.py), run as
// a host process beside Wine on 127.0.0.1 with a certificate for "localhost".
// With trust_ca the certificate is the build's, whose CA the test prefix
// trusts (the build puts it into the prefix's ROOT store), so WinHTTP
// accepts the server with its certificate checks on; without, it is signed
// by a CA made for this server alone, which nothing trusts. Tests on port
// 443 take the CTest resource lock "port443".
class EventServer {
 public:
  // Checks the certificate chain of the servers' CA once, so that Wine's
  // certificate checks in this process are set up before a test has used
  // much of the heap: in a process that first checks a certificate after
  // some heap use, Wine 8 can find the signature of every certificate
  // invalid for the rest of the process (seen as 12157 for every post).
  // For test programs that post from their own process.
  static bool PrepareCertificateChecks(std::string* error);

  EventServer() = default;
  ~EventServer();
  EventServer(const EventServer&) = delete;
  EventServer& operator=(const EventServer&) = delete;

  struct Options {
    bool trust_ca = true;
    int port = 443;
    // Speak only TLS 1.0 and 1.1, as an outdated server would.
    bool old_tls_only = false;
  };
  // False with error() set when the server did not come up.
  bool Start() { return Start(Options()); }
  bool Start(const Options& options);
  // Stops a running server and waits until its port is free again. False,
  // with error() set, when it was not told to stop or did not say it had
  // stopped within 10 s; true when it was not running.
  bool Stop();

  // The bytes of every later answer.
  bool SetResponse(const std::string& bytes);
  // Every later answer is these bytes as they stand, status line and
  // headers included, after which the server closes the connection: for
  // answers that break off or break the protocol.
  bool SetRawResponse(const std::string& bytes);
  // The requests received so far, in order.
  std::vector<RecordedRequest> Requests() const;
  // Where the request numbered number (from 1) is written once it arrived:
  // another process can tell from it whether a request came before it.
  base::FilePath RequestFile(int number) const;

  const std::string& error() const { return error_; }

 private:
  bool PutFile(const wchar_t* name, const std::string& bytes);

  ScopedTempDir dir_;
  bool running_ = false;
  std::string error_;
};

}  // namespace testing_util

#endif  // TESTING_DOUBLES_EVENT_SERVER_H_
