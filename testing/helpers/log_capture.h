#ifndef TESTING_HELPERS_LOG_CAPTURE_H_
#define TESTING_HELPERS_LOG_CAPTURE_H_

#include <string>
#include <vector>

namespace testing_util {

// How a captured log line is written down.
enum class LogFormat {
  kMessage,                 // "message"
  kFileAndMessage,          // "launcher.cc: message"
  kFileSeverityAndMessage,  // "launcher.cc E: message" (I: for INFO)
};

// Takes every log line made while it lives, in place of the configured
// destinations, without its prefix and line end. One at a time per process.
class ScopedLogCapture {
 public:
  explicit ScopedLogCapture(LogFormat format);
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  const std::vector<std::string>& lines() const { return lines_; }
  void Clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
};

}  // namespace testing_util

#endif  // TESTING_HELPERS_LOG_CAPTURE_H_
