#ifndef TESTING_HELPERS_MESSAGE_BOX_WATCHER_H_
#define TESTING_HELPERS_MESSAGE_BOX_WATCHER_H_

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_util {

// What a message box showed.
struct SeenMessageBox {
  std::wstring caption;
  std::wstring text;
  std::wstring ok_caption;
  std::wstring cancel_caption;
  bool operator==(const SeenMessageBox&) const = default;
};

// Watches, on a thread of its own, for message boxes (dialog class
// "#32770") of one process, records their texts and closes each with its
// Cancel button, so code that shows one never blocks a test. Also an
// unexpected box is closed, and shows up in Stop()'s result.
class MessageBoxWatcher {
 public:
  // pid 0 watches the calling process.
  explicit MessageBoxWatcher(DWORD pid = 0);
  ~MessageBoxWatcher();
  MessageBoxWatcher(const MessageBoxWatcher&) = delete;
  MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;

  // Lets the watcher look after another process from now on.
  void SetProcessId(DWORD pid);
  // Boxes seen so far.
  std::vector<SeenMessageBox> Seen();
  // Ends the watching and returns every box seen.
  std::vector<SeenMessageBox> Stop();

 private:
  void Watch();

  std::atomic<DWORD> pid_;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::vector<SeenMessageBox> seen_;
  std::thread thread_;
};

}  // namespace testing_util

#endif  // TESTING_HELPERS_MESSAGE_BOX_WATCHER_H_
