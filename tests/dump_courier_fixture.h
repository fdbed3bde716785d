#ifndef TESTS_DUMP_COURIER_FIXTURE_H_
#define TESTS_DUMP_COURIER_FIXTURE_H_

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/process/process.h"
#include "testing/helpers/debugger.h"
#include "testing/helpers/test_util.h"

namespace dump_courier_test {

struct CourierRun {
  testing_util::ProcessResult run;
  // The arguments as dump_courier's entry point gets them (after the
  // program name), as UTF-8.
  std::string arguments;
  // Only the "[dump_uploader]" lines, in order.
  std::vector<std::string> lines;
};

// Runs the built dump_courier.exe (with the velquin stand-in beside it)
// against a small child process of the test. The temporary folder is the
// test's own, so the files of one run can be listed; the stand-in records
// its calls to a file the test reads.
class DumpCourierTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // One switch element replaced or dropped (element null) from the valid
  // set: appid=42, deviceid=dev-1, userid=user-1, app-version=1.2.3,
  // velquin-host=https://velquin.example, pid and tid of the target.
  struct Change {
    const wchar_t* name;
    const wchar_t* element;
  };
  std::wstring Arguments(const std::vector<Change>& changes = {}) const;
  // Runs dump_courier with arguments; a run that does not end within
  // timeout_ms fails the case and is ended.
  CourierRun Run(const std::wstring& arguments, DWORD timeout_ms = 60000);

  // Changes a variable of this process, which dump_courier and the stand-in
  // inherit, until the case ends.
  void SetEnv(const wchar_t* name, const wchar_t* value);
  // Names of the files in the temporary folder, sorted.
  std::vector<std::wstring> TempFiles() const;
  std::vector<std::string> RecordLines() const;
  std::string ReadTemp(const std::wstring& name) const;

  testing_util::ScopedTempDir temp_;
  testing_util::ScopedTempDir record_dir_;
  base::FilePath record_;
  // The target, and the ids the courier is told.
  base::Process target_;
  DWORD target_pid_ = 0;
  DWORD target_tid_ = 0;
  // Declared after the folders: TMP, TEMP and the stand-in's settings are
  // restored before the folders they name go.
  testing_util::ScopedEnvironment env_;
};

// The process id that a minidump's misc-info stream names; 0 when the dump
// has none.
uint32_t DumpProcessId(const std::string& dump);

}  // namespace dump_courier_test

#endif  // TESTS_DUMP_COURIER_FIXTURE_H_
