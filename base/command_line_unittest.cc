#include "base/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

namespace base {
namespace {

struct ParseCase {
  const wchar_t* command_line;
  std::vector<std::pair<std::string, std::wstring>> switches;
  std::vector<std::wstring> args;
};

TEST(CommandLineTest, ParsesWindowsCommandLines) {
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
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "command line: " << ::testing::PrintToString(std::wstring(c.command_line)));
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
  wchar_t** argv = ::CommandLineToArgvW(text.c_str(), &argc);
  std::vector<std::wstring> out(argv, argv + argc);
  ::LocalFree(argv);
  return out;
}

TEST(CommandLineTest, QuotingRoundTripsThroughCommandLineToArgvW) {
  const std::wstring elements[] = {
      L"plain",        L"two words",        L"",
      L"tab\there",    L"quote\"inside",    L"trailing\\",
      L"trailing two\\\\", L"C:\\Program Files\\x\\", L"\\\"mixed\\\\\"",
      L"\"",           L"\\\\server\\share", L"--looks=like a switch",
  };
  for (const std::wstring& element : elements) {
    SCOPED_TRACE(::testing::PrintToString(element));
    const std::wstring text = L"prog.exe " + QuoteForCommandLineArg(element);
    const std::vector<std::wstring> split = SplitLikeWindows(text);
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[1], element);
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
  const std::vector<std::wstring> split = SplitLikeWindows(text);
  const std::vector<std::wstring> expected = {
      L"C:\\Program Files\\app\\app.exe",
      L"--start_type=autorun",
      L"--dir=C:\\with space\\",
      L"--update_launch",
      L"first",
      L"second arg",
      L"--",
      L"--not-a-switch",
  };
  EXPECT_EQ(split, expected) << text;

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

TEST(CommandLineTest, ProcessCommandLineIsNullUntilInit) {
  EXPECT_EQ(CommandLine::ForCurrentProcess(), nullptr);
  EXPECT_TRUE(CommandLine::Init(0, nullptr));
  ASSERT_NE(CommandLine::ForCurrentProcess(), nullptr);
  EXPECT_FALSE(CommandLine::Init(0, nullptr));
}

}  // namespace
}  // namespace base
