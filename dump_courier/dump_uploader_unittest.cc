// DumpUploader against the velquin stand-in, in process. The end-to-end
// tests drive the same code through dump_courier.exe; these cover what the
// program cannot show from outside.
#include "dump_courier/dump_uploader.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "testing/helpers/test_util.h"

namespace dump_courier {
namespace {

class DumpUploaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each case starts from the stand-in's defaults.
    for (const wchar_t* name :
         {L"VELQUIN_STAND_IN_FAIL", L"VELQUIN_STAND_IN_CALLBACK",
          L"VELQUIN_STAND_IN_DELAY_MS", L"VELQUIN_STAND_IN_RESULT"}) {
      SetEnv(name, nullptr);
    }
    record_ = dir_.path().Append(L"velquin.record");
    SetEnv(L"VELQUIN_STAND_IN_RECORD", record_.value().c_str());
  }

  // The stand-in reads its behaviour from the environment; each case's
  // settings end with it.
  void SetEnv(const wchar_t* name, const wchar_t* value) {
    ASSERT_TRUE(env_.Set(name, value));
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
  testing_util::ScopedEnvironment env_;
};

TEST_F(DumpUploaderTest, UploadWithoutWorkingInitCallsNothing) {
  DumpUploader never_initialised;
  EXPECT_FALSE(never_initialised.Upload("C:\\x.dmp", 1));
  EXPECT_EQ(Record(), "");

  SetEnv(L"VELQUIN_STAND_IN_FAIL", L"global_env");
  DumpUploader failed;
  EXPECT_FALSE(Init(failed));
  EXPECT_EQ(GetUploadEventForTesting(), nullptr);
  EXPECT_FALSE(failed.Upload("C:\\x.dmp", 1));
  EXPECT_EQ(Record(),
            "CreateVelquinWrapper\n"
            "CreateVelquinGlobalEnvBuilder failed\n"
            "DestroyVelquinWrapper\n");
}

// The answer comes from another thread after UploadJankFile has returned;
// Upload returns only once it is there.
TEST_F(DumpUploaderTest, WaitEndsWithTheCallbackFromAnotherThread) {
  SetEnv(L"VELQUIN_STAND_IN_DELAY_MS", L"400");
  SetEnv(L"VELQUIN_STAND_IN_RESULT", L"2");
  // No result left from an earlier case: the one read below is this call's.
  // No upload is waiting, so nothing is signalled.
  ASSERT_EQ(GetUploadEventForTesting(), nullptr);
  OnJankUploadResult(nullptr, 0);
  DumpUploader uploader;
  ASSERT_TRUE(Init(uploader));
  EXPECT_TRUE(uploader.Upload("C:\\x.dmp", 1));
  // Read as Upload returns: the stand-in records the answer before it
  // calls back, so the answer is there, after the call's return.
  const std::string record = Record();
  const std::string ending =
      "UploadJankFile returns\n"
      "Callback result=2 thread=other\n";
  ASSERT_GE(record.size(), ending.size()) << record;
  EXPECT_EQ(record.substr(record.size() - ending.size()), ending) << record;
  EXPECT_EQ(GetUploadResultForTesting(), 2);
  uploader.Uninit();
  EXPECT_EQ(GetUploadEventForTesting(), nullptr);
}

TEST_F(DumpUploaderTest, CallbackAfterUninitOnlyStoresItsResult) {
  SetEnv(L"VELQUIN_STAND_IN_CALLBACK", L"sync");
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
