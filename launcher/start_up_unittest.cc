// The launcher's start-up, run for real in a host program of its own
// (testing/hosts/start_up_host.cc) whose tag configures it; the host records
// each AppUserModelID the start-up sets.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/files/file_util.h"
#include "testing/helpers/tag_stamper.h"
#include "testing/helpers/test_util.h"

namespace launcher {
namespace {

using testing_util::BinDir;
using testing_util::CopyWithTag;
using testing_util::ReadFileToString;
using testing_util::RunProcess;
using testing_util::ScopedTempDir;

struct AumidCase {
  const char* name;
  // Null: the host has no tag.
  const char* tag;
  // The host's record of the calls.
  const char* expected;
};

void PrintTo(const AumidCase& c, std::ostream* os) { *os << c.name; }

class StartUpAumidTest : public ::testing::TestWithParam<AumidCase> {};

TEST_P(StartUpAumidTest, SetsTheConfiguredId) {
  const AumidCase& c = GetParam();
  ScopedTempDir dir;
  const base::FilePath host = dir.path().Append(L"start_up_host.exe");
  ASSERT_TRUE(CopyWithTag(BinDir().Append(L"start_up_host.exe"), host, c.tag));
  const base::FilePath record = dir.path().Append(L"aumid.txt");
  const auto run = RunProcess(
      {.command_line = L"\"" + host.value() + L"\" \"" + record.value() + L"\"",
       .working_dir = dir.path()});
  ASSERT_TRUE(run.started) << run.start_error;
  ASSERT_EQ(run.exit_code, 0u);
  // The host has ended: no record means no call.
  std::string calls;
  if (base::PathExists(record)) {
    ASSERT_TRUE(ReadFileToString(record, &calls));
  }
  EXPECT_EQ(calls, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Tags, StartUpAumidTest,
    ::testing::Values(
        AumidCase{"Configured", R"({"app_id":1,"aumid":"Stovrel.App"})",
                  "id=\"Stovrel.App\"\n"},
        AumidCase{"NonAscii", "{\"aumid\":\"Stovrel.\u542f\u52a8\u5668\"}",
                  "id=\"Stovrel.\u542f\u52a8\u5668\"\n"},
        // Without an id the call is made all the same, with an empty one.
        AumidCase{"EmptyInTag", R"({"aumid":""})", "id=\"\"\n"},
        AumidCase{"NotInTag", R"({"app_id":1})", "id=\"\"\n"},
        AumidCase{"NoTag", nullptr, "id=\"\"\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace launcher
