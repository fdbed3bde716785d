#include "testing/helpers/message_box_watcher.h"

#include <vector>

#include "testing/helpers/test_util.h"

namespace testing_util {
namespace {

// A message box's text is a static control with this id.
constexpr int kMessageTextId = 0xFFFF;

std::wstring WindowText(HWND window) {
  wchar_t buffer[4096] = {};
  ::GetWindowTextW(window, buffer, ARRAYSIZE(buffer));
  return buffer;
}

struct FindContext {
  DWORD pid;
  std::vector<HWND> boxes;
};

BOOL CALLBACK CollectBox(HWND window, LPARAM param) {
  auto* context = reinterpret_cast<FindContext*>(param);
  DWORD pid = 0;
  ::GetWindowThreadProcessId(window, &pid);
  if (pid != context->pid) return TRUE;
  wchar_t class_name[64] = {};
  ::GetClassNameW(window, class_name, ARRAYSIZE(class_name));
  if (std::wstring(class_name) == L"#32770" && ::IsWindowVisible(window))
    context->boxes.push_back(window);
  return TRUE;
}

SeenMessageBox ReadBox(HWND box) {
  SeenMessageBox seen;
  seen.caption = WindowText(box);
  seen.text = WindowText(::GetDlgItem(box, kMessageTextId));
  seen.ok_caption = WindowText(::GetDlgItem(box, IDOK));
  seen.cancel_caption = WindowText(::GetDlgItem(box, IDCANCEL));
  return seen;
}

}  // namespace

MessageBoxWatcher::MessageBoxWatcher(DWORD pid)
    : pid_(pid ? pid : ::GetCurrentProcessId()),
      thread_(&MessageBoxWatcher::Watch, this) {}

MessageBoxWatcher::~MessageBoxWatcher() { Stop(); }

void MessageBoxWatcher::SetProcessId(DWORD pid) { pid_ = pid; }

std::vector<SeenMessageBox> MessageBoxWatcher::Seen() {
  std::lock_guard<std::mutex> hold(lock_);
  return seen_;
}

std::vector<SeenMessageBox> MessageBoxWatcher::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  return Seen();
}

void MessageBoxWatcher::Watch() {
  std::vector<HWND> closed;
  while (!stop_) {
    // Forget boxes that are gone: their handle may come back for a new one.
    std::erase_if(closed, [](HWND box) { return !::IsWindow(box); });
    FindContext context{pid_, {}};
    ::EnumWindows(CollectBox, reinterpret_cast<LPARAM>(&context));
    for (HWND box : context.boxes) {
      bool already = false;
      for (HWND seen : closed) already = already || seen == box;
      if (already && ::IsWindow(box)) {
        // Still closing; ask again in case the first request was lost.
        ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(box, IDCANCEL)));
        continue;
      }
      // A box can be visible a moment before its activation, when its
      // owner's hook renames the buttons: wait for it to become active and
      // for its thread to answer a message, which it does from the box's own
      // loop, once creating and activating the box are over (a foreground
      // window alone may be a closed box's handle that the new one reuses);
      // then read until two readings agree.
      WaitFor([box] { return ::GetForegroundWindow() == box; }, 2000);
      ::SendMessageTimeoutW(box, WM_NULL, 0, 0, SMTO_NORMAL, 5000, nullptr);
      SeenMessageBox seen = ReadBox(box);
      for (int i = 0; i < 100; ++i) {
        ::Sleep(30);
        const SeenMessageBox again = ReadBox(box);
        if (again == seen) break;
        seen = again;
      }
      {
        std::lock_guard<std::mutex> hold(lock_);
        seen_.push_back(seen);
      }
      closed.push_back(box);
      ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(::GetDlgItem(box, IDCANCEL)));
    }
    ::Sleep(20);
  }
}

}  // namespace testing_util
