// Where a program built as the programs are takes its DLLs from
// (tests/dll_search_test_child.cc): once it has restricted the search, on a
// system with SetDefaultDllDirectories and on one without, nothing from its
// current folder, and system DLLs from the system folder only; and a call
// into a delay-loaded DLL that was not loaded first stops it.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/scoped_handle.h"
#include "testing/helpers/dll_planting.h"
#include "testing/helpers/test_util.h"

namespace {

using testing_util::BinDir;
using testing_util::CopyFileTo;
using testing_util::CreateDirectories;
using testing_util::ReadFileToString;
using testing_util::ScopedTempDir;

const wchar_t kChild[] = L"dll_search_test_child.exe";

struct RunOutcome {
  DWORD exit_code = 0;
  std::string error_text;
};

// Runs the child (program, or the built one) with mode from working_dir.
RunOutcome RunChild(const base::FilePath& program, const std::wstring& mode,
                    const base::FilePath& working_dir,
                    const base::FilePath& error_file) {
  RunOutcome outcome;
  const base::win::ScopedHandle error_output =
      testing_util::CreateOutputFile(error_file);
  EXPECT_TRUE(error_output.is_valid()) << ::GetLastError();
  if (!error_output.is_valid()) return outcome;
  const auto result = testing_util::RunProcess(
      {.command_line = L"\"" + program.value() + L"\" " + mode,
       .working_dir = working_dir,
       .stderr_handle = error_output.get()});
  EXPECT_TRUE(result.started) << result.start_error;
  EXPECT_FALSE(result.timed_out);
  outcome.exit_code = result.exit_code;
  EXPECT_TRUE(ReadFileToString(error_file, &outcome.error_text));
  return outcome;
}

std::string SystemFolder() {
  wchar_t folder[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  EXPECT_GT(length, 0u);
  EXPECT_LT(length, static_cast<UINT>(MAX_PATH));
  return base::WideToUTF8(std::wstring(folder, length));
}

struct SearchCase {
  const wchar_t* mode;
  // Whether a DLL that only the current folder holds is found by name.
  bool current_folder_searched;
};

void PrintTo(const SearchCase& c, std::ostream* os) {
  *os << base::WideToUTF8(c.mode);
}

class DllSearchTest : public ::testing::TestWithParam<SearchCase> {};

// The child copied under a name of its own (Wine's DLL overrides go by it),
// with marker DLLs planted beside it and in its current folder, and Wine
// told to prefer those to its own: as version.dll, and as ucrtbase.dll,
// which Wine's version.dll imports and nothing has loaded before it. One
// more is planted under a name of no system DLL in the current folder only.
// The program's folder stays on the path of a system without
// SetDefaultDllDirectories, so nothing of its own name is planted there;
// that version.dll's own import does not come from there shows the load by
// full path that searches the DLL's folder first.
TEST_P(DllSearchTest, SystemDllsComeFromTheSystemFolderOnly) {
  const SearchCase& c = GetParam();
  ScopedTempDir temp;
  const base::FilePath dir = temp.path().Append(L"program");
  const base::FilePath cwd = temp.path().Append(L"cwd");
  ASSERT_TRUE(CreateDirectories(dir));
  ASSERT_TRUE(CreateDirectories(cwd));
  const std::wstring program = std::wstring(L"dll_search_") + c.mode + L".exe";
  ASSERT_TRUE(CopyFileTo(BinDir().Append(kChild), dir.Append(program)));
  const std::set<std::string> system_dlls = {"version.dll", "ucrtbase.dll"};
  const std::set<std::string> probe = {"dll_search_probe.dll"};
  const auto orders = testing_util::PlantMarkerDlls(system_dlls, {dir, cwd});
  ASSERT_EQ(orders.size(), 2u);
  ASSERT_EQ(testing_util::PlantMarkerDlls(probe, {cwd}).size(), 1u);

  RunOutcome outcome;
  {
    testing_util::ScopedDllOverrides overrides(program, orders);
    ASSERT_TRUE(overrides.ok());
    outcome = RunChild(dir.Append(program), c.mode, cwd,
                       temp.path().Append(L"stderr.txt"));
  }
  EXPECT_EQ(outcome.exit_code, 0u) << std::hex << outcome.exit_code;
  const std::string by_name =
      c.current_folder_searched
          ? cwd.Append(L"dll_search_probe.dll").AsUTF8Unsafe()
          : "none";
  EXPECT_EQ(base::ToLowerASCII(outcome.error_text),
            base::ToLowerASCII("by name: " + by_name + "\r\nsystem: " +
                               SystemFolder() + "\\version.dll\r\n"));
  EXPECT_EQ(testing_util::LoadedMarkers(system_dlls, {dir, cwd}),
            std::vector<std::string>());
  EXPECT_EQ(testing_util::LoadedMarkers(probe, {cwd}).size(),
            c.current_folder_searched ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Systems, DllSearchTest,
    ::testing::Values(SearchCase{L"search", false},
                      // SetDefaultDllDirectories and the search flags taken
                      // for absent: the DLL directory takes the current
                      // folder's place, and system DLLs are loaded by their
                      // full path.
                      SearchCase{L"search_fallback", false},
                      // The probe is there to be found.
                      SearchCase{L"unrestricted", true}),
    [](const auto& info) { return base::WideToUTF8(info.param.mode); });

// Every operation loads its DLLs before its first call into them; a call
// that skipped the load stops the process with the DLL's name, rather than
// the DLL being loaded by name from wherever the search finds it, or taken
// because another DLL brought it in. Every end-to-end run of the programs
// goes through the same hook.
TEST(DelayLoadTest, ACallIntoADllNotLoadedFirstStopsTheProcess) {
  ScopedTempDir temp;
  const base::FilePath child = BinDir().Append(kChild);
  const base::FilePath error_file = temp.path().Append(L"stderr.txt");

  const RunOutcome loaded =
      RunChild(child, L"call_loaded", base::FilePath(), error_file);
  EXPECT_EQ(loaded.exit_code, 0u) << std::hex << loaded.exit_code;
  EXPECT_EQ(loaded.error_text, "");

  struct Case {
    const wchar_t* mode;
    const char* dll;
  };
  const Case cases[] = {
      {L"call_unloaded", "version.dll"},
      // user32.dll is in the process, as shell32.dll's import.
      {L"call_imported", "user32.dll"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(base::WideToUTF8(c.mode));
    const RunOutcome outcome =
        RunChild(child, c.mode, base::FilePath(), error_file);
    EXPECT_EQ(outcome.exit_code, 0xC0000420u) << std::hex << outcome.exit_code;
    const std::string& text = outcome.error_text;
    EXPECT_NE(text.find(":ERROR:delay_load_hooks.cc("), std::string::npos)
        << text;
    EXPECT_NE(text.find(std::string(")] A call into ") + c.dll +
                        " before base::win::LoadSystemLibrary loaded it\r\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(
        text.ends_with(")] Check failed: loaded_before_its_first_call\r\n"))
        << text;
  }
}

}  // namespace
