#include "base/files/plain_file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace base {
namespace {

TEST(PlainFileNameTest, OnlyNamesThatStayThemselves) {
  // clang-format off
  const struct {
    std::wstring name;
    bool plain;
  } cases[] = {
      {L"2.3.4", true},
      {L"2.3.4 beta", true},
      {L" 1.0", true},
      {L"v\x00E9rsion \x65E5", true},
      {L"..x", true},
      {L"CONSOLE", true},
      {L"COM10", true},
      {L"NULL.txt", true},
      {L"", false},
      // Climb up or name the folder itself after normalization.
      {L".", false},
      {L"..", false},
      {L"...", false},
      {L"....", false},
      {L".. ", false},
      {L" ..", false},
      {L". .", false},
      {L"   ", false},
      {L"1.0.", false},
      {L"1.0 ", false},
      // Separators, drives, streams.
      {L"x\\..\\..", false},
      {L"../evil", false},
      {L"C:", false},
      {L"1.0:stream", false},
      // Wildcards, quotes, pipes, control characters.
      {L"1.*", false},
      {L"1.?", false},
      {L"a\"b", false},
      {L"a<b", false},
      {L"a>b", false},
      {L"a|b", false},
      {L"a\tb", false},
      {std::wstring(L"a\0b", 3), false},
      // Devices, in any letter case and with an extension.
      {L"CON", false},
      {L"nul", false},
      {L"Aux.2.3", false},
      {L"PRN .txt", false},
      {L"com1", false},
      {L"LPT9.log", false},
      {L"COM\x00B9", false},
      {L"CONOUT$", false},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(IsPlainFileName(c.name), c.plain)
        << ::testing::PrintToString(c.name);
  }
}

}  // namespace
}  // namespace base
