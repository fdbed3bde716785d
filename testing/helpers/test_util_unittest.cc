// The process starter's own promises, with real children: Wine's cmd.exe
// and the idle application.
#include "testing/helpers/test_util.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/strings/utf_string_conversions.h"

namespace testing_util {
namespace {

std::wstring SystemCmd() {
  wchar_t dir[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(dir, MAX_PATH);
  return L"\"" + std::wstring(dir, length) + L"\\cmd.exe\"";
}

// The variables are the child's alone: it sees the one set and not the one
// removed, and this process keeps its own values of both.
TEST(ProcessStarterTest, VariablesAreTheChildsAlone) {
  ScopedEnvironment environment;
  ASSERT_TRUE(environment.Set(L"STOVREL_STARTER_SET", L"1"));
  ASSERT_TRUE(environment.Set(L"STOVREL_STARTER_GONE", L"here"));
  const ProcessResult result = RunProcess(
      {.command_line = SystemCmd() +
                       L" /c if defined STOVREL_STARTER_GONE (exit 1) else "
                       L"(exit %STOVREL_STARTER_SET%)",
       .environment = {{L"STOVREL_STARTER_SET", L"42"},
                       {L"STOVREL_STARTER_GONE", std::nullopt}}});
  ASSERT_TRUE(result.started) << result.error;
  EXPECT_EQ(result.exit_code, 42u);
  EXPECT_EQ(GetEnv(L"STOVREL_STARTER_SET"), L"1");
  EXPECT_EQ(GetEnv(L"STOVREL_STARTER_GONE"), L"here");
}

// A run that outlasts its time limit is ended, and says what still ran: the
// child itself, or, when the tree is waited for, a process the child left
// behind when it ended (cmd's "start" does not wait for it).
TEST(ProcessStarterTest, TimeLimitEndsWhatStillRuns) {
  const std::wstring idle =
      L"\"" + BinDir().Append(L"idle_app.exe").value() + L"\" 60000";
  const struct {
    const char* name;
    std::wstring command_line;
    bool wait_for_tree;
    std::string error_start;
    std::string names;
  } cases[] = {
      {"process", idle, false, base::WideToUTF8(idle) + " still ran after", ""},
      {"tree", SystemCmd() + L" /c start \"\" " + idle, true, "the tree of",
       "idle_app.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedJob job;
    const ProcessResult result = RunProcess({.command_line = c.command_line,
                                             .job = &job,
                                             .wait_for_tree = c.wait_for_tree,
                                             .timeout_ms = 3000});
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_TRUE(result.timed_out);
    EXPECT_EQ(result.error.rfind(c.error_start, 0), 0u) << result.error;
    EXPECT_NE(result.error.find(c.names), std::string::npos) << result.error;
    // Nothing of the run is left.
    EXPECT_TRUE(job.WaitUntilEmpty(10000)) << job.error();
  }
}

}  // namespace
}  // namespace testing_util
