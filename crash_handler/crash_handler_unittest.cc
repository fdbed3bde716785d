// The settings and the reporter's command line, in-process. Installing the
// hooks and crashing happen in a child program (tests/crash_handler_test.cc).
#include "crash_handler/crash_handler.h"

#include <gtest/gtest.h>

namespace crash_handler {
namespace {

// A null pointer in a call means "leave that field".
struct SettingsCase {
  const char* name;
  const char* version;
  const char* device_id;
  const char* user_id;
  const char* dir;
  std::wstring expected_version;
  std::wstring expected_device_id;
  std::wstring expected_user_id;
  std::wstring expected_dir;
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

class CrashSettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(CrashSettingsTest, NullKeepsAndTextReplaces) {
  const SettingsCase& c = GetParam();
  SetCrashReportInfo("1.0.0", "dev0", "user0");
  SetCrashReporterDir("C:\\old\\tray\\");

  SetCrashReportInfo(c.version, c.device_id, c.user_id);
  SetCrashReporterDir(c.dir);

  const CrashHandlerConfig& config = GetCrashHandlerConfig();
  EXPECT_EQ(config.app_version, c.expected_version);
  EXPECT_EQ(config.device_id, c.expected_device_id);
  EXPECT_EQ(config.user_id, c.expected_user_id);
  EXPECT_EQ(config.reporter_dir, c.expected_dir);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, CrashSettingsTest,
    ::testing::Values(
        SettingsCase{"OnlyDeviceId", nullptr, "dev1", nullptr, nullptr,
                     L"1.0.0", L"dev1", L"user0", L"C:\\old\\tray\\"},
        SettingsCase{"EmptyVersionEmpties", "", nullptr, nullptr, "", L"",
                     L"dev0", L"user0", L""},
        SettingsCase{
            "AllReplaced", "2.3.4", "0123456789abcdef0123456789abcdef",
            "0123456789abcdef0123456789abcdef", "C:\\Apps\\2.3.4\\tray\\",
            L"2.3.4", L"0123456789abcdef0123456789abcdef",
            L"0123456789abcdef0123456789abcdef", L"C:\\Apps\\2.3.4\\tray\\"},
        // Invalid bytes are kept as U+FFFD, not refused.
        SettingsCase{"InvalidUtf8", "1.\xff", "a\xc3", nullptr, "C:\\\x80\\",
                     L"1.\xFFFD", L"a\xFFFD", L"user0", L"C:\\\xFFFD\\"},
        SettingsCase{"NonAscii", "v\xc3\xa9", nullptr, "\xe6\x97\xa5", nullptr,
                     L"v\x00E9", L"dev0", L"\x65E5", L"C:\\old\\tray\\"}),
    [](const auto& info) { return std::string(info.param.name); });

struct CommandLineCase {
  const char* name;
  DWORD process_id;
  DWORD thread_id;
  uintptr_t process;
  uintptr_t event;
  uintptr_t pointers;
  const wchar_t* expected;
};

void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

class CrashCommandLineTest : public ::testing::TestWithParam<CommandLineCase> {
};

TEST_P(CrashCommandLineTest, IdsDecimalValuesSixteenUpperHexDigits) {
  const CommandLineCase& c = GetParam();
  wchar_t out[128];
  FormatCrashCommandLine(c.process_id, c.thread_id,
                         reinterpret_cast<HANDLE>(c.process),
                         reinterpret_cast<HANDLE>(c.event),
                         reinterpret_cast<const void*>(c.pointers), out, 128);
  EXPECT_EQ(std::wstring(out), std::wstring(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Values, CrashCommandLineTest,
    ::testing::Values(
        CommandLineCase{"Typical", 1234, 56, 0x2C, 0x1F4, 0x14FE28,
                        L"/crash:1234:56:000000000000002C:00000000000001F4:"
                        L"000000000014FE28"},
        // Failed OpenProcess / CreateEventW leave zero handles.
        CommandLineCase{"FailedHandles", 8, 9, 0, 0, 0xABCDEF,
                        L"/crash:8:9:0000000000000000:0000000000000000:"
                        L"0000000000ABCDEF"},
        CommandLineCase{"Widest", 4294967295u, 4294967295u, ~uintptr_t{0},
                        uintptr_t{0x7FFFFFFFFFFFFFFF},
                        uintptr_t{0x00007FFDEADBEEF0},
                        L"/crash:4294967295:4294967295:FFFFFFFFFFFFFFFF:"
                        L"7FFFFFFFFFFFFFFF:00007FFDEADBEEF0"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace crash_handler
