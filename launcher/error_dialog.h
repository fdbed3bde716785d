#ifndef LAUNCHER_ERROR_DIALOG_H_
#define LAUNCHER_ERROR_DIALOG_H_

#include <windows.h>

#include <string>

namespace launcher {

// Shows the warning box with the configured texts and, when the user
// confirms, opens the download page. Returns once the box is closed.
void ShowErrorDialog(const std::wstring& message);

// The shell call that opens the download page, shaped like ShellExecuteA.
using ShellOpenFunction = HINSTANCE(WINAPI*)(HWND owner, LPCSTR verb,
                                             LPCSTR file, LPCSTR parameters,
                                             LPCSTR directory, INT show);

// For tests only: the dialog calls function instead of ShellExecuteA, so a
// test sees calls that open nothing (an empty page). Null restores
// ShellExecuteA.
void SetShellOpenForTesting(ShellOpenFunction function);

}  // namespace launcher

#endif  // LAUNCHER_ERROR_DIALOG_H_
