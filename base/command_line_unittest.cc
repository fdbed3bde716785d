#include "base/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <iterator>
#include <random>

#include <gtest/gtest.h>

#include "base/win/scoped_handle.h"

namespace base {
namespace {

struct ParseCase {
  const wchar_t* command_line;
  std::vector<std::pair<std::string, std::wstring>> switches;
  std::vector<std::wstring> args;
};

TEST(CommandLineTest, ParsesWindowsCommandLines) {
  // clang-format off
  const ParseCase cases[] = {
      {L"", {}, {}},
      {L"   ", {}, {}},
      {L"prog.exe", {}, {}},
      {L"  \"C:\\a b\\prog.exe\"  ", {}, {}},
      {L"prog --AppID=7", {{"appid", L"7"}}, {}},
      {L"prog -pid=5 /tid=6", {{"pid", L"5"}, {"tid", L"6"}}, {}},
      {L"prog --enable_log", {{"enable_log", L""}}, {}},
      {L"prog --a=b=c", {{"a", L"b=c"}}, {}},
      {L"prog --MiXeD=VaLuE", {{"mixed", L"VaLuE"}}, {}},
      {L"prog x -- --pid=5 y", {}, {L"x", L"--", L"--pid=5", L"y"}},
      {L"prog - / --", {}, {L"-", L"/", L"--"}},
      {L"prog \" --padded=1 \" arg", {{"padded", L"1"}}, {L"arg"}},
      {L"prog \"--path=C:\\a b\\\" x", {{"path", L"C:\\a b\" x"}}, {}},
      {L"prog --k=1 --k=2", {{"k", L"2"}}, {}},
      {L"prog --wert=\x00e4\x00f6", {{"wert", L"\x00e4\x00f6"}}, {}},
  };
  // clang-format on
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "command line: "
                 << ::testing::PrintToString(std::wstring(c.command_line)));
    const CommandLine cmd = CommandLine::FromString(c.command_line);
    ASSERT_EQ(cmd.GetSwitches().size(), c.switches.size());
    for (const auto& [name, value] : c.switches) {
      EXPECT_TRUE(cmd.HasSwitch(name)) << name;
      EXPECT_EQ(cmd.GetSwitchValueNative(name), value) << name;
    }
    EXPECT_EQ(cmd.GetArgs(), c.args);
  }
}

TEST(CommandLineTest, ProgramAlone) {
  const CommandLine cmd = CommandLine::FromString(L"\"C:\\dir\\prog.exe\"");
  EXPECT_EQ(cmd.GetProgram().value(), L"C:\\dir\\prog.exe");
  EXPECT_TRUE(cmd.GetSwitches().empty());
  EXPECT_TRUE(cmd.GetArgs().empty());
}

TEST(CommandLineTest, AsciiValueIsEmptyOutsideAscii) {
  const CommandLine cmd =
      CommandLine::FromString(L"prog --name=caf\x00e9 --plain=abc");
  EXPECT_EQ(cmd.GetSwitchValueASCII("name"), "");
  EXPECT_EQ(cmd.GetSwitchValueNative("name"), L"caf\x00e9");
  EXPECT_EQ(cmd.GetSwitchValueASCII("plain"), "abc");
  EXPECT_EQ(cmd.GetSwitchValueASCII("absent"), "");
  EXPECT_FALSE(cmd.HasSwitch("absent"));
}

std::vector<std::wstring> SplitLikeWindows(const std::wstring& text) {
  int argc = 0;
  const win::ScopedLocalAlloc<wchar_t**> argv(
      ::CommandLineToArgvW(text.c_str(), &argc));
  return std::vector<std::wstring>(argv.get(), argv.get() + argc);
}

// The texts peers read (installers, the elevation service, the application)
// written out: quotes only where CommandLineToArgvW needs them, and for a
// switch only around its value.
TEST(CommandLineTest, WritesQuotesOnlyWhereNeeded) {
  struct Case {
    const char* name;
    const wchar_t* program;
    std::vector<std::pair<std::string, std::wstring>> switches;
    std::vector<std::wstring> args;
    const wchar_t* expected;
  };
  // clang-format off
  const Case cases[] = {
      {"installer without a blank", L"C:\\dir\\setup.exe", {},
       {L"--launcher_api=switch_version_after_launch"},
       L"C:\\dir\\setup.exe --launcher_api=switch_version_after_launch"},
      {"rollback with a blank in the version",
       L"C:\\Program Files\\x\\setup.exe", {},
       {L"--launcher_api=switch_version_rollback", L"--old_version=1.0 beta"},
       L"\"C:\\Program Files\\x\\setup.exe\" "
       L"--launcher_api=switch_version_rollback --old_version=\"1.0 beta\""},
      {"switch values", L"C:\\app\\app.exe",
       {{"flag", L""},
        {"dir", L"C:\\with space\\"},
        {"plain", L"C:\\no_blank\\"},
        {"say", L"a \"b\""},
        {"tab", L"a\tb"}},
       {},
       L"C:\\app\\app.exe --flag --dir=\"C:\\with space\\\\\" "
       L"--plain=C:\\no_blank\\ --say=\"a \\\"b\\\"\" --tab=\"a\tb\""},
      {"plain arguments", L"p.exe", {},
       {L"two words", L"", L"x\\\"y", L"/c", L"-", L"--empty=", L"a\\b\\"},
       L"p.exe \"two words\" \"\" \"x\\\\\\\"y\" /c - --empty= a\\b\\"},
      // After a lone "--" nothing is a switch: quoted whole.
      {"switch terminator", L"p.exe", {},
       {L"--x=a b", L"--", L"--x=a b"},
       L"p.exe --x=\"a b\" -- \"--x=a b\""},
      {"blank in a switch's name", L"p.exe", {}, {L"--a b=c", L"/a b"},
       L"p.exe \"--a b=c\" \"/a b\""},
      // The program is never escaped: CommandLineToArgvW reads it to the
      // next quote.
      {"program with a trailing backslash", L"C:\\a b\\", {}, {},
       L"\"C:\\a b\\\""},
      {"program with a tab", L"C:\\a\tb.exe", {}, {L"x"},
       L"\"C:\\a\tb.exe\" x"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandLine cmd{FilePath(c.program)};
    for (const auto& [name, value] : c.switches)
      cmd.AppendSwitchNative(name, value);
    for (const std::wstring& arg : c.args) cmd.AppendArgNative(arg);
    EXPECT_EQ(cmd.GetCommandLineString(), c.expected);
  }
  EXPECT_EQ(CommandLine(CommandLine::NO_PROGRAM).GetCommandLineString(),
            L"\"\"");
}

// Every element comes back from the real CommandLineToArgvW as it was
// given: as a plain argument, as a switch's value, and all of them on one
// command line (with a "--" among them).
TEST(CommandLineTest, ElementsRoundTripThroughCommandLineToArgvW) {
  const std::wstring elements[] = {
      L"plain",
      L"two words",
      L"",
      L"tab\there",
      L"new\nline",
      L"vertical\vtab",
      L"quote\"inside",
      L"\"",
      L"\"\"",
      L"trailing\\",
      L"trailing two\\\\",
      L"C:\\Program Files\\x\\",
      L"\\\"mixed\\\\\"",
      L"a\\\\\\\"b",
      L"\\\\server\\share",
      L" lead and trail ",
      L"--looks=like a switch",
      L"--a b=c",
      L"--x=\"quoted\"",
      L"--x=ends in\\",
      L"--x=\\",
      L"-",
      L"/c",
      L"--",
  };
  const std::wstring program = L"C:\\Program Files\\p.exe";
  CommandLine all{FilePath(program)};
  std::vector<std::wstring> all_expected = {program};
  for (const std::wstring& element : elements) {
    SCOPED_TRACE(::testing::PrintToString(element));
    CommandLine cmd{FilePath(program)};
    cmd.AppendSwitchNative("v", element);
    cmd.AppendArgNative(element);
    const std::wstring text = cmd.GetCommandLineString();
    // A switch without a value is written without "=".
    const std::wstring as_switch = element.empty() ? L"--v" : L"--v=" + element;
    EXPECT_EQ(SplitLikeWindows(text),
              (std::vector<std::wstring>{program, as_switch, element}))
        << ::testing::PrintToString(text);
    all.AppendArgNative(element);
    all_expected.push_back(element);
  }
  const std::wstring text = all.GetCommandLineString();
  EXPECT_EQ(SplitLikeWindows(text), all_expected)
      << ::testing::PrintToString(text);
}

// The program as CommandLineToArgvW reads it back: to the next quote when
// it starts with one, else to the first blank or tab.
TEST(CommandLineTest, ProgramRoundTripsThroughCommandLineToArgvW) {
  const std::wstring programs[] = {
      L"C:\\dir\\p.exe",   L"C:\\a b\\p.exe",           L"C:\\a b\\",
      L"C:\\trailing\\\\", L"\\\\server\\share\\p.exe", L"C:\\a\tb\\p.exe",
      L"relative\\p.exe",  L"C:\\x y\\a\\\\b.exe",
  };
  for (const std::wstring& program : programs) {
    SCOPED_TRACE(::testing::PrintToString(program));
    CommandLine cmd{FilePath(program)};
    cmd.AppendArgNative(L"next");
    EXPECT_EQ(SplitLikeWindows(cmd.GetCommandLineString()),
              (std::vector<std::wstring>{program, L"next"}));
  }
}

TEST(CommandLineTest, ChildCommandLineCarriesSwitchesThenArguments) {
  const CommandLine parent = CommandLine::FromString(
      L"launcher.exe first /Start_Type=autorun \"second arg\" "
      L"--dir=\"C:\\with space\\\\\" -- --not-a-switch");
  CommandLine child(FilePath(L"C:\\Program Files\\app\\app.exe"));
  child.AppendArguments(parent, false);
  child.AppendSwitch("update_launch");

  const std::wstring text = child.GetCommandLineString();
  EXPECT_EQ(text,
            L"\"C:\\Program Files\\app\\app.exe\" --start_type=autorun "
            L"--dir=\"C:\\with space\\\\\" --update_launch first "
            L"\"second arg\" -- --not-a-switch");

  // Read back, the child sees the same switches and arguments.
  const CommandLine reread = CommandLine::FromString(text);
  EXPECT_EQ(reread.GetSwitchValueNative("start_type"), L"autorun");
  EXPECT_EQ(reread.GetSwitchValueNative("dir"), L"C:\\with space\\");
  EXPECT_TRUE(reread.HasSwitch("update_launch"));
  EXPECT_FALSE(reread.HasSwitch("not-a-switch"));
  EXPECT_EQ(reread.GetArgs(),
            (std::vector<std::wstring>{L"first", L"second arg", L"--",
                                       L"--not-a-switch"}));
}

// A switch whose name is empty or blank reaches the child as that same
// switch: never as "--" (or a quoted "-- "), which the child would take as
// the end of its switches, turning every later one into an argument.
TEST(CommandLineTest, SwitchesWithEmptyOrBlankNamesReachTheChild) {
  struct Case {
    const wchar_t* parent;
    const wchar_t* child;
  };
  // clang-format off
  const Case cases[] = {
      {L"l.exe -= a", L"app.exe --= --update_launch a"},
      {L"l.exe /= a", L"app.exe --= --update_launch a"},
      {L"l.exe --= a", L"app.exe --= --update_launch a"},
      {L"l.exe --=v a", L"app.exe --=v --update_launch a"},
      {L"l.exe \"- =\" --x a", L"app.exe \"-- =\" --x --update_launch a"},
      {L"l.exe \"/\t=\" a", L"app.exe \"--\t=\" --update_launch a"},
      {L"l.exe \"-A =\" a", L"app.exe \"--a =\" --update_launch a"},
      {L"l.exe \"- a\" a", L"app.exe \"-- a\" --update_launch a"},
      {L"l.exe -A\x3000= a", L"app.exe --a\x3000= --update_launch a"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(c.parent)));
    const CommandLine parent = CommandLine::FromString(c.parent);
    CommandLine child(FilePath(L"app.exe"));
    child.AppendArguments(parent, false);
    child.AppendSwitch("update_launch");
    EXPECT_EQ(child.GetCommandLineString(), c.child);
  }
}

// The launcher's own command line, parsed, written for the child with
// "--update_launch" added, and parsed again, gives the child the same
// switches and arguments. Random elements from the characters that matter
// (prefixes, '=', white space, quotes, backslashes, case, non-ASCII), both
// as already split elements and as raw text that CommandLineToArgvW splits;
// the seed is fixed so that a failure reproduces.
TEST(CommandLineTest, RandomCommandLinesRoundTripToTheChild) {
  constexpr wchar_t kAlphabet[] = L"--//== \t\"\\\\aB\x00e9\x3000";
  constexpr int kRounds = 20000;
  std::mt19937 random(20261213);
  std::uniform_int_distribution<size_t> pick(0, std::size(kAlphabet) - 2);
  std::uniform_int_distribution<int> count(0, 6);
  const std::wstring launcher = L"C:\\Program Files\\x\\launcher.exe";
  const std::wstring app = L"C:\\Program Files\\x\\1.0\\app.exe";
  int failures = 0;
  for (int round = 0; round < kRounds && failures < 5; ++round) {
    std::vector<std::wstring> elements(static_cast<size_t>(count(random)));
    std::wstring raw = L"\"" + launcher + L"\"";
    for (std::wstring& element : elements) {
      for (int n = count(random); n > 0; --n)
        element += kAlphabet[pick(random)];
      raw += L" " + element;
    }
    CommandLine from_argv(CommandLine::NO_PROGRAM);
    std::vector<std::wstring> argv = {launcher};
    argv.insert(argv.end(), elements.begin(), elements.end());
    from_argv.InitFromArgv(argv);
    for (const CommandLine& parent :
         {from_argv, CommandLine::FromString(raw)}) {
      CommandLine child{FilePath(app)};
      child.AppendArguments(parent, false);
      child.AppendSwitch("update_launch");
      const std::wstring text = child.GetCommandLineString();
      const CommandLine reread = CommandLine::FromString(text);

      CommandLine::SwitchMap expected = parent.GetSwitches();
      expected["update_launch"] = L"";
      const bool same = reread.GetProgram().value() == app &&
                        reread.GetSwitches() == expected &&
                        reread.GetArgs() == parent.GetArgs();
      if (!same) {
        ++failures;
        ADD_FAILURE() << "round " << round << ": "
                      << ::testing::PrintToString(parent.argv())
                      << " written as " << ::testing::PrintToString(text)
                      << " reads back as "
                      << ::testing::PrintToString(reread.argv());
      }
    }
  }
}

// Init makes the process command line once, from the system's; later calls
// keep it. Whether an earlier case in this process made it already depends
// on the order the cases run in, so the first call's answer is expected from
// what was there before it: none (a fresh process), or the same object.
TEST(CommandLineTest, InitMakesTheProcessCommandLineOnce) {
  CommandLine* const before = CommandLine::ForCurrentProcess();
  EXPECT_EQ(CommandLine::Init(0, nullptr), before == nullptr);
  CommandLine* const own = CommandLine::ForCurrentProcess();
  ASSERT_NE(own, nullptr);
  if (before) {
    EXPECT_EQ(own, before);
  }
  // The program as Windows itself splits this process's command line.
  EXPECT_EQ(own->GetProgram().value(),
            SplitLikeWindows(::GetCommandLineW())[0]);

  EXPECT_FALSE(CommandLine::Init(0, nullptr));
  EXPECT_EQ(CommandLine::ForCurrentProcess(), own);
}

}  // namespace
}  // namespace base
