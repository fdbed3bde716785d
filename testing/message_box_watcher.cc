#include "testing/message_box_watcher.h"

#include <vector>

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
      SeenMessageBox seen;
      seen.caption = WindowText(box);
      seen.text = WindowText(::GetDlgItem(box, kMessageTextId));
      seen.ok_caption = WindowText(::GetDlgItem(box, IDOK));
      seen.cancel_caption = WindowText(::GetDlgItem(box, IDCANCEL));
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
