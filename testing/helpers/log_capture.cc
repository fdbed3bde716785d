/*
 * Installs CaptureLine as the log handler while a ScopedLogCapture lives. The handler and the
 * capture share the format and target vector through file-wide globals, so only one capture can be
 * live at a time.
 */
#include "testing/helpers/log_capture.h"

#include "base/logging.h"

namespace testing_util {
namespace {

LogFormat g_format = LogFormat::kMessage;
std::vector<std::string>* g_lines = nullptr;

bool CaptureLine(logging::LogSeverity severity, const char* file, int,
                 size_t message_start, const std::string& str) {
  std::string message = str.substr(message_start);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
    message.pop_back();
  const std::string path = file;
  // find_last_of gives npos for a bare name, and npos + 1 wraps to 0, so the whole name stays;
  // "src/launcher.cc" gives "launcher.cc".
  const std::string name = path.substr(path.find_last_of("/\\") + 1);
  switch (g_format) {
    case LogFormat::kMessage:
      break;
    case LogFormat::kFileAndMessage:
      message = name + ": " + message;
      break;
    case LogFormat::kFileSeverityAndMessage:
      // Every severity other than ERROR, warnings included, is written with I.
      message = name + (severity == logging::LOGGING_ERROR ? " E: " : " I: ") +
                message;
      break;
  }
  if (g_lines) g_lines->push_back(message);
  // Returning true marks the message as handled, so the configured destinations do not also get
  // it.
  return true;
}

}  // namespace

ScopedLogCapture::ScopedLogCapture(LogFormat format) {
  g_format = format;
  g_lines = &lines_;
  logging::SetLogMessageHandler(&CaptureLine);
}

ScopedLogCapture::~ScopedLogCapture() {
  logging::SetLogMessageHandler(nullptr);
  g_lines = nullptr;
}

}  // namespace testing_util
