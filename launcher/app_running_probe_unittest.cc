// The running-application probe against real processes and real windows
// under Wine. Every case uses names of its own, so that parallel test
// processes never see each other's applications.
#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/process/process.h"
#include "launcher/launcher.h"
#include "launcher/launcher_test_api.h"
#include "testing/helpers/log_capture.h"
#include "testing/helpers/test_util.h"

namespace launcher {
namespace {

using testing_util::BinDir;
using testing_util::CopyFileTo;
using testing_util::LogFormat;
using testing_util::ScopedLogCapture;
using testing_util::ScopedTempDir;

// A name no other case uses, in this process or another: a copy that some
// case left running would otherwise make a later case's application run.
std::wstring UniqueAppName(const std::wstring& stem) {
  static int counter = 0;
  return stem + L"_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
         std::to_wstring(++counter);
}

std::wstring RoamingAppData() {
  wchar_t folder[MAX_PATH] = {};
  EXPECT_TRUE(SUCCEEDED(
      ::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, folder)));
  return folder;
}

// A copy of the idle test application under the given file name, running
// until the object goes.
class RunningCopy {
 public:
  explicit RunningCopy(const std::wstring& file_name) {
    const base::FilePath exe = dir_.path().Append(file_name);
    if (!CopyFileTo(BinDir().Append(L"idle_app.exe"), exe)) return;
    process_ = testing_util::StartProcess(
        {.command_line = L"\"" + exe.value() + L"\" 60000"});
  }
  // The copy has ended by the time the case does.
  ~RunningCopy() {
    if (!process_.IsValid()) return;
    EXPECT_TRUE(::TerminateProcess(process_.Handle(), 0)) << ::GetLastError();
    EXPECT_EQ(::WaitForSingleObject(process_.Handle(), 10000), WAIT_OBJECT_0)
        << "the copy did not end";
  }
  RunningCopy(const RunningCopy&) = delete;
  RunningCopy& operator=(const RunningCopy&) = delete;

  bool started() const { return process_.IsValid(); }

 private:
  ScopedTempDir dir_;
  base::Process process_;
};

enum class WindowKind { kTopLevel, kMessageOnly };

// A window of the given class and title, owned by this test: top-level, or
// message-only as a runtime's lock window usually is.
class TestWindow {
 public:
  TestWindow(const wchar_t* class_name, const std::wstring& title,
             WindowKind kind = WindowKind::kTopLevel) {
    WNDCLASSW window_class = {};
    window_class.lpfnWndProc = ::DefWindowProcW;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.lpszClassName = class_name;
    ::RegisterClassW(&window_class);
    const bool message_only = kind == WindowKind::kMessageOnly;
    window_ = ::CreateWindowW(class_name, title.c_str(),
                              message_only ? 0 : WS_OVERLAPPEDWINDOW, 0, 0, 10,
                              10, message_only ? HWND_MESSAGE : nullptr,
                              nullptr, window_class.hInstance, nullptr);
  }
  ~TestWindow() {
    if (window_) ::DestroyWindow(window_);
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  bool created() const { return window_ != nullptr; }

 private:
  HWND window_ = nullptr;
};

class AppRunningProbeTest : public ::testing::Test {
 protected:
  bool Probe(const std::wstring& app_name) {
    log_.Clear();
    Launcher launcher;
    launcher.config.app_name = app_name;
    return LauncherTestApi(&launcher).IsAppRunning();
  }

  ScopedLogCapture log_{LogFormat::kMessage};
};

TEST_F(AppRunningProbeTest, NothingRunningIsFalseAndLogsZero) {
  EXPECT_FALSE(Probe(UniqueAppName(L"probe_none")));
  EXPECT_EQ(log_.lines(),
            std::vector<std::string>{"Check process by name, result is: 0"});
}

struct ProcessCase {
  const char* name;
  // File name of the running copy: {app} stands for the application name,
  // {APP} for it in capitals.
  const wchar_t* running;
  bool expected;
};

void PrintTo(const ProcessCase& c, std::ostream* os) { *os << c.name; }

std::wstring ExpandName(std::wstring pattern, const std::wstring& app_name) {
  std::wstring upper = app_name;
  for (wchar_t& c : upper) c = static_cast<wchar_t>(::towupper(c));
  for (const auto& [key, value] :
       {std::pair<std::wstring, std::wstring>{L"{app}", app_name},
        std::pair<std::wstring, std::wstring>{L"{APP}", upper}}) {
    const size_t at = pattern.find(key);
    if (at != std::wstring::npos) pattern.replace(at, key.size(), value);
  }
  return pattern;
}

class AppRunningProcessTest
    : public AppRunningProbeTest,
      public ::testing::WithParamInterface<ProcessCase> {};

TEST_P(AppRunningProcessTest, MatchesExecutableNamesExactly) {
  const std::wstring app_name = UniqueAppName(L"probe_proc");
  const std::wstring running = ExpandName(GetParam().running, app_name);
  RunningCopy copy(running);
  ASSERT_TRUE(copy.started());
  EXPECT_EQ(Probe(app_name), GetParam().expected) << running;
  EXPECT_EQ(log_.lines(),
            std::vector<std::string>{
                std::string("Check process by name, result is: ") +
                (GetParam().expected ? "1" : "0")});
}

INSTANTIATE_TEST_SUITE_P(
    Names, AppRunningProcessTest,
    ::testing::Values(ProcessCase{"Main", L"{app}.exe", true},
                      ProcessCase{"Tray", L"{app}_tray.exe", true},
                      // Other letter case is another program.
                      ProcessCase{"MainInCapitals", L"{APP}.exe", false},
                      ProcessCase{"TrayInCapitals", L"{app}_TRAY.exe", false},
                      // Names that only start or end like the application's.
                      ProcessCase{"LongerName", L"{app}_old.exe", false},
                      ProcessCase{"PrefixedName", L"x{app}.exe", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppRunningProbeTest, LockWindowFindsAppUnderAnyExecutableName) {
  for (WindowKind kind : {WindowKind::kTopLevel, WindowKind::kMessageOnly}) {
    SCOPED_TRACE(kind == WindowKind::kTopLevel ? "top-level" : "message-only");
    const std::wstring app_name = UniqueAppName(L"probe_window");
    TestWindow window(L"Chrome_MessageWindow",
                      RoamingAppData() + L"\\" + app_name, kind);
    ASSERT_TRUE(window.created());
    EXPECT_TRUE(Probe(app_name));
    // Found by the window: the process walk is not made.
    EXPECT_EQ(log_.lines(),
              std::vector<std::string>{
                  "Find Single Instance Lock Window, app is running."});
  }
}

struct WindowCase {
  const char* name;
  const wchar_t* class_name;
  const wchar_t* title_suffix;  // behind "<roaming app data>\"
  WindowKind kind;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class AppRunningOtherWindowTest
    : public AppRunningProbeTest,
      public ::testing::WithParamInterface<WindowCase> {};

TEST_P(AppRunningOtherWindowTest, IsNoLockWindow) {
  const std::wstring app_name = UniqueAppName(L"probe_other");
  TestWindow window(
      GetParam().class_name,
      RoamingAppData() + L"\\" + GetParam().title_suffix + app_name,
      GetParam().kind);
  ASSERT_TRUE(window.created());
  EXPECT_FALSE(Probe(app_name));
  EXPECT_EQ(log_.lines(),
            std::vector<std::string>{"Check process by name, result is: 0"});
}

INSTANTIATE_TEST_SUITE_P(
    Windows, AppRunningOtherWindowTest,
    ::testing::Values(WindowCase{"OtherClass", L"Other_MessageWindow", L"",
                                 WindowKind::kTopLevel},
                      WindowCase{"TitleInSubfolder", L"Chrome_MessageWindow",
                                 L"sub\\", WindowKind::kTopLevel},
                      WindowCase{"OtherTitle", L"Chrome_MessageWindow", L"x",
                                 WindowKind::kTopLevel},
                      WindowCase{"MessageOnlyOtherClass",
                                 L"Other_MessageWindow", L"",
                                 WindowKind::kMessageOnly},
                      WindowCase{"MessageOnlyOtherTitle",
                                 L"Chrome_MessageWindow", L"x",
                                 WindowKind::kMessageOnly}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace launcher
