# Fails unless README.md holds the table of system DLLs exactly as
# cmake/system_dlls.cmake has it, and prints the table it should hold.
#
#   cmake -DREADME=<path of README.md> -P cmake/check_readme_system_dlls.cmake
include(${CMAKE_CURRENT_LIST_DIR}/system_dlls.cmake)
stovrel_system_dlls_markdown(table)
file(READ ${README} readme)
string(FIND "${readme}" "${table}" at)
if(at EQUAL -1)
  message(NOTICE "${table}")
  message(FATAL_ERROR "${README} does not hold the system DLLs of "
                      "cmake/system_dlls.cmake: the table above")
endif()
message(STATUS "README.md names the system DLLs of cmake/system_dlls.cmake")
