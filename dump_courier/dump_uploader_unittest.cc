// DumpUploader against the velquin stand-in, in process. The end-to-end
// tests drive the same code through dump_courier.exe; these cover what the
// program cannot show from outside.
#include "dump_courier/dump_uploader.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "testing/scoped_environment_variable.h"
#include "testing/test_util.h"

namespace dump_courier {
namespace {

class DumpUploaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    record_ = dir_.path().Append(L"velquin.record");
    ::SetEnvironmentVariableW(L"VELQUIN_STAND_IN_RECORD", record_.value().c_str());
  }

  std::string Record() const {
    std::string text;
    testing_util::ReadFileToString(record_, &text);
    return text;
  }

  bool Init(DumpUploader& uploader) {
    return uploader.Init(7, "electron.exe", "dev", "user", "1.0", "host");
  }

  testing_util::ScopedTempDir dir_;
  base::FilePath record_;
  // Each test starts from the stand-in's defaults, and what it sets is
  // undone, so the cases hold in any order within one process.
  testing_util::ScopedEnvironmentVariable stand_in_variables_[5] = {
      {L"VELQUIN_STAND_IN_RECORD", nullptr},
      {L"VELQUIN_STAND_IN_FAIL", nullptr},
      {L"VELQUIN_STAND_IN_CALLBACK", nullptr},
      {L"VELQUIN_STAND_IN_DELAY_MS", nullptr},
      {L"VELQUIN_STAND_IN_RESULT", nullptr},
  };
};

TEST_F(DumpUploaderTest, UploadWithoutWorkingInitCallsNothing) {
  DumpUploader never_initialised;
  EXPECT_FALSE(never_initialised.Upload("C:\\x.dmp", 1));
  EXPECT_EQ(Record(), "");

  ::SetEnvironmentVariableW(L"VELQUIN_STAND_IN_FAIL", L"global_env");
  DumpUploader failed;
  EXPECT_FALSE(Init(failed));
  EXPECT_EQ(GetUploadEventForTesting(), nullptr);
  EXPECT_FALSE(failed.Upload("C:\\x.dmp", 1));
  EXPECT_EQ(Record(),
            "CreateVelquinWrapper\n"
            "CreateVelquinGlobalEnvBuilder failed\n"
            "DestroyVelquinWrapper\n");
}

TEST_F(DumpUploaderTest, WaitEndsWithTheCallbackFromAnotherThread) {
  ::SetEnvironmentVariableW(L"VELQUIN_STAND_IN_DELAY_MS", L"400");
  ::SetEnvironmentVariableW(L"VELQUIN_STAND_IN_RESULT", L"2");
  DumpUploader uploader;
  ASSERT_TRUE(Init(uploader));
  const ULONGLONG start = ::GetTickCount64();
  EXPECT_TRUE(uploader.Upload("C:\\x.dmp", 1));
  const ULONGLONG waited = ::GetTickCount64() - start;
  EXPECT_GE(waited, 350u);
  EXPECT_LT(waited, 30000u);
  EXPECT_EQ(GetUploadResultForTesting(), 2);
  uploader.Uninit();
  EXPECT_EQ(GetUploadEventForTesting(), nullptr);
}

TEST_F(DumpUploaderTest, CallbackAfterUninitOnlyStoresItsResult) {
  ::SetEnvironmentVariableW(L"VELQUIN_STAND_IN_CALLBACK", L"sync");
  {
    DumpUploader uploader;
    ASSERT_TRUE(Init(uploader));
    EXPECT_TRUE(uploader.Upload("C:\\x.dmp", 1));
    uploader.Uninit();
  }
  // A late answer: nothing left to signal, and nothing breaks.
  OnJankUploadResult(nullptr, 0);
  EXPECT_EQ(GetUploadEventForTesting(), nullptr);
  EXPECT_EQ(GetUploadResultForTesting(), 0);
}

}  // namespace
}  // namespace dump_courier
