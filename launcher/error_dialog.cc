// The launcher's warning box: configured texts, configured button captions,
// and the download page opened through the shell when the user confirms.
#include "launcher/error_dialog.h"

#include <shellapi.h>

#include "base/logging.h"
#include "base/win/scoped_hook.h"
#include "base/win/system_library.h"
#include "launcher/launcher_constants.h"

namespace launcher {
namespace {

ShellOpenFunction g_shell_open_for_testing = nullptr;

// CBT hook that puts the configured captions on the box's two buttons.
LRESULT CALLBACK ErrorDialogHookProc(int code, WPARAM wparam, LPARAM lparam) {
  (void)lparam;
  if (code == HCBT_ACTIVATE) {
    // Set every time: the box is activated again when the user returns to it.
    HWND box = reinterpret_cast<HWND>(wparam);
    ::SetDlgItemTextW(box, IDOK, launcher_constants::GetMsgBtnOk().c_str());
    ::SetDlgItemTextW(box, IDCANCEL,
                      launcher_constants::GetMsgBtnCancel().c_str());
  }
  return 0;
}

}  // namespace

void ShowErrorDialog(const std::wstring& message) {
  const std::wstring text = launcher_constants::GetMsgErrorHint() + message +
                            L"\n" + launcher_constants::GetMsgDownloadHint();

  // Without user32 there is no box: as if the user had cancelled it. The
  // box's input-method support loads COM by name.
  if (!base::win::LoadSystemLibraries({L"user32.dll", L"ole32.dll"})) return;
  int choice = IDCANCEL;
  {
    // MessageBoxW offers no way to name its buttons; the hook renames them
    // as the box is activated. Bound to this thread, and to the box: it is
    // removed as soon as the box has closed. Without it the box shows the
    // system's captions.
    const base::win::ScopedWindowsHook hook(::SetWindowsHookExW(
        WH_CBT, ErrorDialogHookProc, nullptr, ::GetCurrentThreadId()));
    if (!hook.is_valid()) PLOG(ERROR) << "SetWindowsHookExW";
    choice = ::MessageBoxW(::GetDesktopWindow(), text.c_str(),
                           launcher_constants::GetMsgTitle().c_str(),
                           MB_ICONWARNING | MB_OKCANCEL);
  }

  if (choice == IDOK && base::win::LoadSystemLibrary(L"shell32.dll")) {
    // The page is handed over as stored; the shell reads it in the ANSI code
    // page. Whether it opens changes nothing for the launcher, so an empty
    // page is handed over too.
    const ShellOpenFunction shell_open =
        g_shell_open_for_testing ? g_shell_open_for_testing : &::ShellExecuteA;
    shell_open(nullptr, "open", launcher_constants::GetDownloadPage().c_str(),
               nullptr, nullptr, SW_SHOWNORMAL);
  }
}

void SetShellOpenForTesting(ShellOpenFunction function) {
  g_shell_open_for_testing = function;
}

}  // namespace launcher
