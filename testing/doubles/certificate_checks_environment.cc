// Sets up the process's certificate checks before any case runs: the cases
// post over HTTPS from this process, and the order in which a whole run
// takes them must not decide whether Wine's checks work (see
// EventServer::PrepareCertificateChecks).
#include <gtest/gtest.h>

#include <string>

#include "testing/doubles/event_server.h"

namespace {

class CertificateChecksEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(testing_util::EventServer::PrepareCertificateChecks(&error))
        << error;
  }
};

::testing::Environment* const kCertificateChecks =
    ::testing::AddGlobalTestEnvironment(new CertificateChecksEnvironment);

}  // namespace
