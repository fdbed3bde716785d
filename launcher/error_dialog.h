#ifndef LAUNCHER_ERROR_DIALOG_H_
#define LAUNCHER_ERROR_DIALOG_H_

#include <windows.h>

#include <string>

namespace launcher {

// Shows the warning box with the configured texts and, when the user
// confirms, opens the download page. Returns once the box is closed.
void ShowErrorDialog(const std::wstring& message);

// CBT hook that puts the configured captions on the box's two buttons.
LRESULT CALLBACK ErrorDialogHookProc(int code, WPARAM wparam, LPARAM lparam);

}  // namespace launcher

#endif  // LAUNCHER_ERROR_DIALOG_H_
