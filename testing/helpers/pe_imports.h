#ifndef TESTING_HELPERS_PE_IMPORTS_H_
#define TESTING_HELPERS_PE_IMPORTS_H_

#include <set>
#include <string>
#include <vector>

#include "base/files/file_path.h"

namespace testing_util {

// The DLLs a 64-bit executable names, as its file says.
struct PeImports {
  // The import table: loaded with the program, before its entry point runs.
  std::vector<std::string> at_start;
  // The functions the import table names ("kernel32.dll!CreateProcessW"), by
  // name; those it names by ordinal are left out.
  std::vector<std::string> functions_at_start;
  // Delay-load descriptors: loaded on the first call of one of their
  // functions. GNU ld leaves the delay-import directory of the header empty,
  // so the descriptors that dlltool's delay-import libraries put into the
  // code section are found by their shape when the directory is empty.
  std::vector<std::string> delay_loaded;
};

// False when the file cannot be read or is no 64-bit executable.
bool ReadPeImports(const base::FilePath& exe, PeImports* imports);

// Whether a DLL of that name is in the system folder.
bool IsSystemDll(const std::string& name);

// The names in lower case, as a set: Windows compares DLL and function
// names without case.
std::set<std::string> LowerCaseSet(const std::vector<std::string>& names);

}  // namespace testing_util

#endif  // TESTING_HELPERS_PE_IMPORTS_H_
