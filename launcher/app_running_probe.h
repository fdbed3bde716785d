#ifndef LAUNCHER_APP_RUNNING_PROBE_H_
#define LAUNCHER_APP_RUNNING_PROBE_H_

#include <string>

// The two probes behind Launcher::IsAppRunning: a pending version switch
// replaces the application's files, so it may only go ahead while no
// instance of the application runs.
namespace launcher {

// The application's single-instance lock window: class
// "Chrome_MessageWindow", titled with the roaming application-data folder, a
// backslash and app_name. False also when the folder cannot be named.
bool FindAppLockWindow(const std::wstring& app_name);

// A process whose executable file name is main_name or tray_name, compared
// whole and case-sensitively. False also when no snapshot can be taken.
bool FindAppProcess(const std::wstring& main_name,
                    const std::wstring& tray_name);

}  // namespace launcher

#endif  // LAUNCHER_APP_RUNNING_PROBE_H_
