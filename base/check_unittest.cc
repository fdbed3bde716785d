#include "base/check.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "base/files/file_path.h"
#include "base/win/scoped_handle.h"
#include "testing/helpers/test_util.h"

namespace logging {
namespace {

using testing_util::BinDir;
using testing_util::ReadFileToString;
using testing_util::ScopedTempDir;

// The error line without its time and with "N" for its line number, which
// moves whenever the file is edited: "[0102/030405.678:ERROR:f.h(N)] ...".
std::string WithoutTimeAndLine(const std::string& text) {
  const size_t kind = text.find(":ERROR:");
  if (text.empty() || text[0] != '[' || kind != 16) return text;
  std::string out = text.substr(kind);
  const size_t open = out.find('(');
  const size_t close = out.find(")]");
  if (open == std::string::npos || close == std::string::npos || close <= open)
    return text;
  for (size_t i = open + 1; i < close; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(out[i]))) return text;
  }
  return "[...]" + out.substr(0, open + 1) + "N" + out.substr(close);
}

// Each broken invariant ends the process at once, in this release build
// too, with the failed condition on standard error and
// STATUS_ASSERTION_FAILURE as its exit code; the resets that are no error,
// among them an owner of a reference reset to another reference of what it
// holds, leave it running.
TEST(CheckTest, ABrokenInvariantStopsTheProcess) {
  struct Case {
    const wchar_t* mode;
    DWORD exit_code;
    const char* error_line;
  };
  const Case cases[] = {
      {L"check", 0xC0000420,
       "[...]:ERROR:check_test_child.cc(N)] Check failed: answer == 41\r\n"},
      {L"handle_self_reset", 0xC0000420,
       "[...]:ERROR:scoped_generic.h(N)] Check failed: "
       "!Traits::IsValid(value_) || value != value_\r\n"},
      {L"com_self_reset", 0xC0000420,
       "[...]:ERROR:scoped_com.h(N)] Check failed: "
       "remaining != 0 || old != pointer\r\n"},
      {L"kept", 0, ""},
  };
  EXPECT_EQ(kCheckFailureExceptionCode, 0xC0000420u);
  ScopedTempDir temp;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(c.mode)));
    const base::FilePath error_file = temp.path().Append(L"stderr.txt");
    const base::win::ScopedHandle error_output =
        testing_util::CreateOutputFile(error_file);
    ASSERT_TRUE(error_output.is_valid()) << ::GetLastError();
    const auto result = testing_util::RunProcess(
        {.command_line = L"\"" +
                         BinDir().Append(L"check_test_child.exe").value() +
                         L"\" " + c.mode,
         .stderr_handle = error_output.get()});
    ASSERT_TRUE(result.started) << result.start_error;
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, c.exit_code);
    std::string error_text;
    ASSERT_TRUE(ReadFileToString(error_file, &error_text));
    EXPECT_EQ(WithoutTimeAndLine(error_text), c.error_line) << error_text;
  }
}

}  // namespace
}  // namespace logging
