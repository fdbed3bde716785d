#include "base/check.h"

#include "base/logging.h"
#include "base/win/fatal_exception.h"

namespace logging {

void CheckFailed(const char* file, int line, const char* condition) {
  // The line is written out before the process goes.
  LogMessage(file, line, LOGGING_ERROR).stream()
      << "Check failed: " << condition;
  base::win::RaiseFatalException(kCheckFailureExceptionCode);
}

}  // namespace logging
