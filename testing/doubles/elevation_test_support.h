#ifndef TESTING_DOUBLES_ELEVATION_TEST_SUPPORT_H_
#define TESTING_DOUBLES_ELEVATION_TEST_SUPPORT_H_

#include <windows.h>

#include <string>

#include "base/files/file_path.h"
#include "base/win/scoped_handle.h"
#include "testing/helpers/test_util.h"

namespace testing_util {

// The elevation service double (testing/doubles/elevation_service) registered
// in the prefix as a local server under a fresh class id, with the proxy of
// its channel, for as long as this object lives. server_args choose its
// answer (--fail=<hr>, --no_process, ...); each call is recorded in record.
// Tests that register it take the CTest resource lock
// "elevation_service_com".
class RegisteredElevationService {
 public:
  RegisteredElevationService(const base::FilePath& record,
                             const std::wstring& server_args);
  ~RegisteredElevationService();
  RegisteredElevationService(const RegisteredElevationService&) = delete;
  RegisteredElevationService& operator=(const RegisteredElevationService&) =
      delete;

  bool ok() const { return ok_; }
  // "{...}", as a launcher's tag names it under "cls_id".
  const std::wstring& clsid() const { return clsid_; }

 private:
  std::wstring clsid_;
  bool ok_ = false;
};

// A primary token made from this process's linked token: under Wine every
// process is elevated, and the linked token is the same user without
// elevation. Invalid when it cannot be had.
base::win::ScopedHandle NotElevatedToken();

}  // namespace testing_util

#endif  // TESTING_DOUBLES_ELEVATION_TEST_SUPPORT_H_
