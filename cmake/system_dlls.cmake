# The system DLLs that the programs load after their start, each with the
# program that needs it and what for. A row here makes the program
# delay-load the DLL (stovrel_delay_load_system_dlls in its CMakeLists.txt),
# so its import table keeps naming kernel32 and the C runtime only (and
# dump_courier's velquin.dll), and tells the DLL tests to expect it
# (tests/system_dlls.h, made from here by stovrel_write_system_dlls_header).
# A new DLL also needs, elsewhere:
#
# - the import library on the link line of the code that calls it
#   (target_link_libraries(... <name>)), as for any DLL: the delay-import
#   library stands in for that "-l<name>";
# - base::win::LoadSystemLibrary(L"<name>.dll") in each operation before
#   its first call into the DLL, failing that operation without it: a call
#   into a DLL that LoadSystemLibrary has not loaded stops the process
#   (base/win/delay_load_hooks.cc), whoever else loaded it;
# - a case of the DLL made unloadable in the program's DLL test
#   (kMissingDllCases in tests/launcher_dll_test.cc, or
#   tests/dump_courier_dll_test.cc: EverySystemDllHasAnUnloadableCase fails
#   until it is there);
# - the row in README.md's table, as stovrel_system_dlls_markdown writes it
#   (cmake/check_readme_system_dlls.cmake, a test, prints the table it
#   wants).
#
# A DLL that a system DLL loads by name for an operation (secur32 and
# crypt32 for WinHTTP's TLS) has no row: the program never calls it, and the
# operation loads it first with base::win::LoadSystemLibraries.
#
# One row per DLL and program: "<dll base name>|<program>|<what for>", with
# no semicolon.
set(STOVREL_SYSTEM_DLLS
  "advapi32|stovrel_launcher|the crash-report settings in the registry, the elevation check"
  "iphlpapi|stovrel_launcher|the network adapters, for the device identifier"
  "netapi32|stovrel_launcher|the NetBIOS query, for the device identifier"
  "ole32|stovrel_launcher|COM: the version switch and WMI"
  "oleaut32|stovrel_launcher|WMI's answers"
  "shell32|stovrel_launcher|splitting the command line and the AppUserModelID (both before the start), the probe's folder, the download page"
  "user32|stovrel_launcher|the error dialog, the running-application probe"
  "winhttp|stovrel_launcher|the launch event's post"
  "bcrypt|dump_courier|the temporary file's name"
  "dbghelp|dump_courier|the dump"
  "imm32|dump_courier|turning the input method off"
  "shell32|dump_courier|splitting the command line"
)

# The base names of the DLLs that <program> needs, in the table's order.
function(stovrel_system_dlls out program)
  set(dlls "")
  foreach(row IN LISTS STOVREL_SYSTEM_DLLS)
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 dll)
    list(GET fields 1 needed_by)
    if(needed_by STREQUAL program)
      list(APPEND dlls ${dll})
    endif()
  endforeach()
  if(dlls STREQUAL "")
    message(FATAL_ERROR "no system DLLs for ${program}")
  endif()
  set(${out} ${dlls} PARENT_SCOPE)
endfunction()

# The table as README.md shows it.
function(stovrel_system_dlls_markdown out)
  set(text "| DLL | loaded by | for |\n|---|---|---|\n")
  foreach(row IN LISTS STOVREL_SYSTEM_DLLS)
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 dll)
    list(GET fields 1 program)
    list(GET fields 2 purpose)
    string(APPEND text "| ${dll}.dll | `${program}.exe` | ${purpose} |\n")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Writes <path>: for each program of the table, a function in namespace
# system_dlls that returns the file names of its DLLs ("stovrel_launcher":
# StovrelLauncher()). Written only when it changes.
function(stovrel_write_system_dlls_header path)
  set(programs "")
  foreach(row IN LISTS STOVREL_SYSTEM_DLLS)
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 1 program)
    list(APPEND programs ${program})
  endforeach()
  list(REMOVE_DUPLICATES programs)
  set(arrays "")
  foreach(program IN LISTS programs)
    stovrel_system_dlls(dlls ${program})
    string(REPLACE "_" ";" words "${program}")
    set(name "")
    foreach(word IN LISTS words)
      string(SUBSTRING "${word}" 0 1 first)
      string(SUBSTRING "${word}" 1 -1 rest)
      string(TOUPPER "${first}" first)
      string(APPEND name "${first}${rest}")
    endforeach()
    list(JOIN dlls ".dll\", \"" quoted)
    string(APPEND arrays
           "// The file names of the DLLs that ${program}.exe delay-loads.\n"
           "inline std::set<std::string> ${name}() {\n"
           "  return {\"${quoted}.dll\"};\n}\n")
  endforeach()
  file(CONFIGURE OUTPUT ${path} CONTENT
"// Made by CMake from cmake/system_dlls.cmake, which names each system DLL
// the programs load after their start.
#ifndef TESTS_SYSTEM_DLLS_H_
#define TESTS_SYSTEM_DLLS_H_

#include <set>
#include <string>

namespace system_dlls {

${arrays}
}  // namespace system_dlls

#endif  // TESTS_SYSTEM_DLLS_H_
" @ONLY)
endfunction()
