// dump_courier takes velquin.dll from its own folder, and every other DLL
// from the system folder only: with a marker DLL planted under the name of
// each DLL a run loads, beside it and in its current folder, and Wine told
// to prefer them, a run takes none of them. Its import table names
// velquin.dll and known DLLs only; the system DLLs of
// cmake/system_dlls.cmake are delay-loaded, and each that cannot be loaded
// fails only what needs it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "testing/helpers/debugger.h"
#include "testing/helpers/dll_planting.h"
#include "testing/helpers/pe_imports.h"
#include "testing/helpers/test_util.h"
#include "tests/dump_courier_fixture.h"
#include "tests/system_dlls.h"

namespace dump_courier_test {
namespace {

using testing_util::BinDir;
using testing_util::CopyFileTo;
using testing_util::CreateDirectories;

using testing_util::LowerCaseSet;

TEST(DumpCourierImportsTest, LoadsAtStartOnlyKnownDllsAndVelquin) {
  testing_util::PeImports imports;
  ASSERT_TRUE(testing_util::ReadPeImports(BinDir().Append(L"dump_courier.exe"),
                                          &imports));
  EXPECT_EQ(
      LowerCaseSet(imports.at_start),
      (std::set<std::string>{"kernel32.dll", "msvcrt.dll", "velquin.dll"}));
  EXPECT_EQ(LowerCaseSet(imports.delay_loaded), system_dlls::DumpCourier());
  // Looked up at run time: a program that imported it would not start on a
  // system without it, where the search is restricted another way.
  const std::set<std::string> functions =
      LowerCaseSet(imports.functions_at_start);
  EXPECT_EQ(functions.count("kernel32.dll!getprocaddress"), 1u);
  EXPECT_EQ(functions.count("kernel32.dll!setdefaultdlldirectories"), 0u);
}

class DumpCourierDllTest : public DumpCourierTest {
 protected:
  // A copy of dump_courier under a name of its own (Wine's DLL overrides go
  // by it), with velquin.dll beside it, and a current folder of its own.
  void Install(const std::wstring& program) {
    const base::FilePath dir = temp_.path().Append(L"courier");
    cwd_ = temp_.path().Append(L"cwd");
    ASSERT_TRUE(CreateDirectories(dir));
    ASSERT_TRUE(CreateDirectories(cwd_));
    exe_ = dir.Append(program);
    ASSERT_TRUE(CopyFileTo(BinDir().Append(L"dump_courier.exe"), exe_));
    ASSERT_TRUE(CopyFileTo(BinDir().Append(L"velquin.dll"),
                           dir.Append(L"velquin.dll")));
  }

  std::wstring CommandLine() const {
    return L"\"" + exe_.value() + L"\" " + Arguments();
  }

  base::FilePath exe_;
  base::FilePath cwd_;
};

TEST_F(DumpCourierDllTest, TakesOnlyVelquinFromItsFolder) {
  Install(L"dump_courier_planted.exe");
  const base::FilePath dir = exe_.DirName();

  std::set<std::string> loaded;
  const testing_util::ProcessResult listed =
      testing_util::RunListingDlls(CommandLine(), cwd_, nullptr, &loaded);
  ASSERT_TRUE(listed.started) << listed.error;
  ASSERT_FALSE(listed.timed_out) << listed.error;
  EXPECT_EQ(listed.exit_code, 0u) << listed.error;
  // Loaded with the program, from the system's known DLLs.
  for (const std::string& known : testing_util::KnownDlls()) {
    loaded.erase(known);
  }
  EXPECT_EQ(loaded.count("dbghelp.dll"), 1u) << listed.error;
  const size_t uploads = RecordLines().size();
  ASSERT_GT(uploads, 0u);

  const std::vector<base::FilePath> folders = {dir, cwd_};
  const auto orders = testing_util::PlantMarkerDlls(loaded, folders);
  ASSERT_EQ(orders.size(), loaded.size());
  {
    testing_util::ScopedDllOverrides overrides(L"dump_courier_planted.exe",
                                               orders);
    ASSERT_TRUE(overrides.ok());
    const testing_util::ProcessResult result =
        testing_util::RunProcess({.command_line = CommandLine(),
                                  .working_dir = cwd_,
                                  .wait_for_tree = true});
    EXPECT_TRUE(result.started) << result.error;
    EXPECT_FALSE(result.timed_out) << result.error;
    EXPECT_EQ(result.exit_code, 0u);
  }
  EXPECT_EQ(testing_util::LoadedMarkers(loaded, folders),
            std::vector<std::string>())
      << "of " << loaded.size() << " planted";
  // The library beside it did the second upload too.
  EXPECT_EQ(RecordLines().size(), 2 * uploads);
}

// A system DLL that cannot be loaded fails only the step that needs it, as
// that step's own failure would: the program never ends in the delay-load
// exception.
struct MissingDllCase {
  const wchar_t* dll;
  DWORD exit_code;
  // The program's last debug line.
  const char* last_line;
};

void PrintTo(const MissingDllCase& c, std::ostream* os) {
  *os << base::WideToUTF8(c.dll);
}

class DumpCourierMissingDllTest
    : public DumpCourierDllTest,
      public ::testing::WithParamInterface<MissingDllCase> {};

TEST_P(DumpCourierMissingDllTest, FailsOnlyWhatNeedsIt) {
  const MissingDllCase& c = GetParam();
  const std::wstring program =
      std::wstring(L"dump_courier_missing_") + c.dll + L".exe";
  Install(program);
  // An empty load order disables the DLL.
  testing_util::ScopedDllOverrides overrides(program, {{c.dll, L""}});
  ASSERT_TRUE(overrides.ok());
  std::vector<std::string> lines;
  const testing_util::ProcessResult run =
      testing_util::RunCollectingDebugOutput(CommandLine(), &lines);
  ASSERT_TRUE(run.started);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, c.exit_code) << std::hex << run.exit_code;
  std::string last;
  for (const std::string& line : lines) {
    if (line.rfind("[dump_uploader]", 0) == 0) last = line;
  }
  EXPECT_EQ(last, c.last_line);
}

const MissingDllCase kMissingDllCases[] = {
    // The input method stays as it is; the dump and upload go on.
    MissingDllCase{L"imm32", 0, "[dump_uploader]upload dump 1"},
    // No dump without dbghelp, nor without random bytes for its name.
    MissingDllCase{L"dbghelp", 0xFFFFFFFFu,
                   "[dump_uploader]create dump failed"},
    MissingDllCase{L"bcrypt", 0xFFFFFFFFu, "[dump_uploader]create dump failed"},
    // The command line cannot be split: as without one.
    MissingDllCase{L"shell32", 0xFFFFFFFFu, "[dump_uploader] argv err"},
};

INSTANTIATE_TEST_SUITE_P(Dlls, DumpCourierMissingDllTest,
                         ::testing::ValuesIn(kMissingDllCases),
                         [](const auto& info) {
                           return base::WideToUTF8(info.param.dll);
                         });

// A DLL added to dump_courier's system DLLs needs its case above.
TEST(DumpCourierImportsTest, EverySystemDllHasAnUnloadableCase) {
  std::set<std::string> covered;
  for (const MissingDllCase& c : kMissingDllCases)
    covered.insert(base::WideToUTF8(c.dll) + ".dll");
  EXPECT_EQ(covered, system_dlls::DumpCourier());
}

}  // namespace
}  // namespace dump_courier_test
