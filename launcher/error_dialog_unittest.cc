// The error dialog, headless under Wine: a host process shows the real box
// with the launch constants of its tag, and the test reads the box from
// outside and answers it like a user would. The host records each shell call
// the dialog makes (testing/hosts/error_dialog_host.cc), since a call with an
// empty page opens nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/files/file_util.h"
#include "base/strings/utf_string_conversions.h"
#include "testing/doubles/record_reader.h"
#include "testing/helpers/tag_stamper.h"
#include "testing/helpers/test_util.h"

namespace launcher {
namespace {

using testing_util::AppendTag;
using testing_util::BinDir;
using testing_util::CopyFileTo;
using testing_util::ReadFileToString;
using testing_util::ScopedTempDir;
using testing_util::StartProcess;
using testing_util::WaitFor;

// Generous: a loaded machine can take seconds to start a Wine process.
constexpr DWORD kPatienceMs = 30000;

// The message box's text control.
constexpr int kBoxTextId = 0xFFFF;

struct FindBoxArgs {
  DWORD process_id;
  HWND box;
};

BOOL CALLBACK FindBoxOfProcess(HWND window, LPARAM lparam) {
  auto* args = reinterpret_cast<FindBoxArgs*>(lparam);
  DWORD process_id = 0;
  ::GetWindowThreadProcessId(window, &process_id);
  wchar_t class_name[32] = {};
  ::GetClassNameW(window, class_name, ARRAYSIZE(class_name));
  if (process_id == args->process_id && std::wstring(class_name) == L"#32770" &&
      ::IsWindowVisible(window)) {
    args->box = window;
    return FALSE;
  }
  return TRUE;
}

// A JSON string literal holding the text.
std::string JsonString(const std::wstring& text) {
  std::string json = "\"";
  for (char c : base::WideToUTF8(text)) {
    if (c == '\\' || c == '"') json.push_back('\\');
    json.push_back(c);
  }
  return json + "\"";
}

std::wstring ItemText(HWND box, int id) {
  wchar_t text[1024] = {};
  ::GetDlgItemTextW(box, id, text, ARRAYSIZE(text));
  return text;
}

std::wstring WindowText(HWND window) {
  wchar_t text[1024] = {};
  ::GetWindowTextW(window, text, ARRAYSIZE(text));
  return text;
}

// One run of the host program: a copy in a fresh folder, beside a copy of the
// download page stub.
class ErrorDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = dir_.path().Append(L"error_dialog_host.exe");
    page_ = dir_.path().Append(L"download_page.exe");
    ASSERT_TRUE(CopyFileTo(BinDir().Append(L"error_dialog_host.exe"), host_));
    ASSERT_TRUE(CopyFileTo(BinDir().Append(L"download_page_stub.exe"), page_));
  }

  // Starts the host with the message, in a job of the test's own (a host
  // left running is ended with it), and waits for its box.
  void Show(const std::wstring& message) {
    const std::wstring command_line =
        L"\"" + host_.value() + L"\" \"" + message + L"\"";
    process_ = StartProcess({.command_line = command_line,
                             .working_dir = dir_.path(),
                             .job = &job_});
    ASSERT_TRUE(process_.IsValid()) << job_.error();
    FindBoxArgs args = {::GetProcessId(process_.Handle()), nullptr};
    ASSERT_TRUE(WaitFor(
        [&] {
          ::EnumWindows(FindBoxOfProcess, reinterpret_cast<LPARAM>(&args));
          return args.box != nullptr;
        },
        kPatienceMs))
        << "no message box appeared";
    box_ = args.box;
  }

  // The hook renames the buttons as the box is activated, which need not come
  // before it is visible; waits for the expected captions, then says what is
  // shown.
  void ExpectButtons(const std::wstring& ok, const std::wstring& cancel) {
    WaitFor(
        [&] {
          return ItemText(box_, IDOK) == ok &&
                 ItemText(box_, IDCANCEL) == cancel;
        },
        kPatienceMs);
    ASSERT_TRUE(::IsWindow(box_)) << "the box was closed by someone else";
    EXPECT_EQ(ItemText(box_, IDOK), ok);
    EXPECT_EQ(ItemText(box_, IDCANCEL), cancel);
  }

  // Answers the box as a click on the button would, and waits for the host.
  void Press(int button) {
    Answer(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
           reinterpret_cast<LPARAM>(::GetDlgItem(box_, button)));
  }

  // Then waits for the host and every process it started (the download
  // page the shell opens) to end.
  void Answer(UINT message, WPARAM wparam, LPARAM lparam) {
    ASSERT_TRUE(::PostMessageW(box_, message, wparam, lparam));
    ASSERT_EQ(::WaitForSingleObject(process_.Handle(), kPatienceMs),
              WAIT_OBJECT_0);
    DWORD exit_code = 1;
    ::GetExitCodeProcess(process_.Handle(), &exit_code);
    EXPECT_EQ(exit_code, 0u);
    ASSERT_TRUE(job_.WaitUntilEmpty(kPatienceMs)) << job_.error();
  }

  // Stamps the host copy with a tag whose download page is the stub copy.
  void StampTag(const std::string& more_members) {
    ASSERT_TRUE(
        AppendTag(host_, "{\"download_page\":" + JsonString(page_.value()) +
                             more_members + "}"));
  }

  bool PageOpened() const {
    return double_record::Record::Read(page_).exists();
  }

  // The host's record of the shell calls, one line each; empty when none was
  // made.
  std::string ShellCalls() const {
    const base::FilePath record(host_.value() + L".shell_open");
    if (!base::PathExists(record)) return std::string();
    std::string calls;
    EXPECT_TRUE(ReadFileToString(record, &calls));
    return calls;
  }

  ScopedTempDir dir_;
  base::FilePath host_;
  base::FilePath page_;
  testing_util::ScopedJob job_;
  base::Process process_;
  HWND box_ = nullptr;
};

// Without a tag the built-in texts apply: the hint in front, a line feed and
// the empty download hint behind. OK hands the empty page to the shell all
// the same, which opens nothing, and the dialog still returns.
TEST_F(ErrorDialogTest, DefaultTextsWithoutTag) {
  ASSERT_NO_FATAL_FAILURE(Show(L"Config info invalid!"));
  EXPECT_EQ(ItemText(box_, kBoxTextId), L"Error: Config info invalid!\n");
  EXPECT_EQ(WindowText(box_), L"Error");
  ExpectButtons(L"Ok", L"Cancel");
  // Enter confirms.
  EXPECT_EQ(LOWORD(::SendMessageW(box_, DM_GETDEFID, 0, 0)), IDOK);
  Press(IDOK);
  EXPECT_EQ(ShellCalls(),
            "owner=null verb=\"open\" file=\"\" parameters=null "
            "directory=null show=1\n");
}

// A tag that sets the page to nothing: OK still makes the shell call.
TEST_F(ErrorDialogTest, OkHandsEmptyConfiguredPageToShell) {
  ASSERT_TRUE(AppendTag(host_, R"({"download_page":""})"));
  ASSERT_NO_FATAL_FAILURE(Show(L"Program not found!"));
  Press(IDOK);
  EXPECT_EQ(ShellCalls(),
            "owner=null verb=\"open\" file=\"\" parameters=null "
            "directory=null show=1\n");
}

struct TextsCase {
  const char* name;
  const wchar_t* title;
  const wchar_t* ok;
  const wchar_t* cancel;
  const wchar_t* error_hint;
  const wchar_t* download_hint;
  const wchar_t* message;
  const wchar_t* expected_text;
};

void PrintTo(const TextsCase& c, std::ostream* os) { *os << c.name; }

class ErrorDialogTextsTest : public ErrorDialogTest,
                             public ::testing::WithParamInterface<TextsCase> {};

TEST_P(ErrorDialogTextsTest, ShowsConfiguredTexts) {
  const TextsCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StampTag(
      ",\"msg_title\":" + JsonString(c.title) + ",\"msg_btn_ok\":" +
      JsonString(c.ok) + ",\"msg_btn_cancel\":" + JsonString(c.cancel) +
      ",\"msg_error_hint\":" + JsonString(c.error_hint) +
      ",\"msg_download_hint\":" + JsonString(c.download_hint)));
  ASSERT_NO_FATAL_FAILURE(Show(c.message));
  EXPECT_EQ(ItemText(box_, kBoxTextId), c.expected_text);
  EXPECT_EQ(WindowText(box_), c.title);
  ExpectButtons(c.ok, c.cancel);
  Press(IDCANCEL);
}

INSTANTIATE_TEST_SUITE_P(
    Tags, ErrorDialogTextsTest,
    ::testing::Values(
        TextsCase{"Configured", L"Stovrel", L"Download", L"Close", L"Failed: ",
                  L"Get the latest version?", L"Program not found!",
                  L"Failed: Program not found!\nGet the latest version?"},
        TextsCase{"NonAscii", L"\u542f\u52a8\u5668", L"\u4e0b\u8f7d",
                  L"\u53d6\u6d88", L"\u9519\u8bef\uff1a",
                  L"\u662f\u5426\u4e0b\u8f7d\uff1f", L"Config info invalid!",
                  L"\u9519\u8bef\uff1aConfig info "
                  L"invalid!\n\u662f\u5426\u4e0b\u8f7d\uff1f"},
        // Empty texts are shown as empty, buttons included.
        TextsCase{"Empty", L"", L"", L"", L"", L"", L"File doesn't exist.",
                  L"File doesn't exist.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ErrorDialogTest, OkOpensDownloadPageThroughShell) {
  ASSERT_NO_FATAL_FAILURE(StampTag(""));
  ASSERT_NO_FATAL_FAILURE(Show(L"Program failed to start!"));
  Press(IDOK);
  // The page is a child of the host, so it has ended, record written, once
  // Press returns; the dismissing cases rely on that.
  ASSERT_TRUE(PageOpened()) << "the download page was not opened";
  const std::string record = double_record::Record::Read(page_).text();
  EXPECT_EQ(record.rfind("cmd=", 0), 0u) << record;
  EXPECT_NE(record.find("download_page.exe"), std::string::npos) << record;
  // The page as stored in the tag, once.
  EXPECT_EQ(ShellCalls(), "owner=null verb=\"open\" file=\"" +
                              base::WideToUTF8(page_.value()) +
                              "\" parameters=null directory=null show=1\n");
}

struct DismissCase {
  const char* name;
  UINT message;
  WPARAM wparam;
};

void PrintTo(const DismissCase& c, std::ostream* os) { *os << c.name; }

class ErrorDialogDismissTest
    : public ErrorDialogTest,
      public ::testing::WithParamInterface<DismissCase> {};

TEST_P(ErrorDialogDismissTest, OpensNothing) {
  ASSERT_NO_FATAL_FAILURE(StampTag(""));
  ASSERT_NO_FATAL_FAILURE(Show(L"Program failed to start!"));
  // Answer waits for the host and whatever it started: a page opened by
  // the shell would have left its record by then.
  ASSERT_NO_FATAL_FAILURE(Answer(GetParam().message, GetParam().wparam, 0));
  EXPECT_FALSE(PageOpened());
  EXPECT_EQ(ShellCalls(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ErrorDialogDismissTest,
    ::testing::Values(DismissCase{"CancelButton", WM_COMMAND,
                                  MAKEWPARAM(IDCANCEL, BN_CLICKED)},
                      DismissCase{"CloseBox", WM_CLOSE, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace launcher
