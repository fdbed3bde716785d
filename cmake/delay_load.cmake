# Delay-loading of system DLLs for a program: a DLL named here is loaded on
# the first call of one of its functions instead of at the program's start.
#
#   stovrel_delay_load_system_dlls(<target> <program> [EXCEPT <dll>...])
#     the DLLs that cmake/system_dlls.cmake names for <program>, but those
#     after EXCEPT (base names, each one of them), for a test program that
#     calls part of <program>'s code
#   stovrel_delay_load(<target> <set> <dll base name>...)
#     the DLLs given, for a test program
#
# For each DLL the function makes a delay-import library (dlltool
# --output-delaylib) holding every named export of the toolchain's own
# import library, and puts it first on the target's library search path
# under the same name, so every "-l<name>" of the target's link, direct or
# inherited from the libraries it links, takes the delay-import library. The
# libraries themselves keep naming their system DLLs as usual, and no
# function of a delay-loaded DLL can slip in as a static import.
#
# Each set of DLLs (a program's, whatever builds of it there are) has a
# folder of its own, which holds only its delay-import libraries: a DLL that
# one program delay-loads stays a static import of another that does not.
#
# The target also gets the delay-load hooks (base/win/delay_load_hooks.cc):
# each operation loads its DLLs from the system folder
# (base::win::LoadSystemLibrary) before its first call into them, and a call
# into a DLL that is not loaded yet stops the process; a function that
# cannot be found is logged and ends in the delay-load exception rather than
# in a call through an empty pointer.
#
# dlltool's stub that runs the delay-load helper on a first call keeps the
# four integer argument registers but not the floating-point ones, which the
# helper may overwrite: a function that takes float or double arguments
# (oleaut32's VarBstrFromR8, for one) must not be called through a
# delay-import library made here. The launcher calls none.

include(${CMAKE_CURRENT_LIST_DIR}/system_dlls.cmake)

set(STOVREL_DELAY_LOAD_DIR ${CMAKE_BINARY_DIR}/delay_load)

# Makes <dir>/lib<name>.a for <name>.dll, at configure time: the system
# import libraries do not change during a build.
function(_stovrel_make_delay_import_lib name dir)
  set(out ${dir}/lib${name}.a)
  find_library(_stovrel_system_lib_${name} NAMES lib${name}.a NO_CACHE
               REQUIRED)
  set(system_lib ${_stovrel_system_lib_${name}})
  if(EXISTS ${out} AND NOT ${system_lib} IS_NEWER_THAN ${out}
     AND NOT ${CMAKE_CURRENT_FUNCTION_LIST_FILE} IS_NEWER_THAN ${out})
    return()
  endif()
  file(MAKE_DIRECTORY ${dir})

  # A function has a thunk symbol beside its "__imp_" pointer; a data export
  # has only the pointer and cannot be delay-loaded.
  execute_process(COMMAND ${CMAKE_NM} --defined-only ${system_lib}
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE result
                  ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${CMAKE_NM} ${system_lib} failed: ${errors}")
  endif()
  string(REGEX MATCHALL "[0-9a-f]+ I __imp_[A-Za-z0-9_@?$]+" imports "${symbols}")
  string(REGEX MATCHALL "[0-9a-f]+ T [A-Za-z0-9_@?$]+" thunks "${symbols}")
  list(TRANSFORM imports REPLACE "^[0-9a-f]+ I __imp_" "")
  list(TRANSFORM thunks REPLACE "^[0-9a-f]+ T " "")
  set(functions "")
  foreach(symbol IN LISTS imports)
    if(symbol IN_LIST thunks)
      string(APPEND functions "  ${symbol}\n")
    endif()
  endforeach()
  if(functions STREQUAL "")
    message(FATAL_ERROR "no functions found in ${system_lib}")
  endif()

  set(def ${dir}/${name}.def)
  file(WRITE ${def} "LIBRARY ${name}.dll\nEXPORTS\n${functions}")
  execute_process(COMMAND ${CMAKE_DLLTOOL} --input-def ${def}
                          --output-delaylib ${out}.tmp
                  RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${CMAKE_DLLTOOL} for ${name}.dll failed: ${errors}")
  endif()
  file(RENAME ${out}.tmp ${out})
endfunction()

function(stovrel_delay_load target set)
  set(dir ${STOVREL_DELAY_LOAD_DIR}/${set})
  foreach(name IN LISTS ARGN)
    _stovrel_make_delay_import_lib(${name} ${dir})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
                 ${dir}/lib${name}.a)
  endforeach()
  # Searched before the toolchain's own folders, for every -l of the link.
  target_link_directories(${target} BEFORE PRIVATE ${dir})
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:base_delay_load_hooks>)
  target_link_libraries(${target} PRIVATE base)
endfunction()

function(stovrel_delay_load_system_dlls target program)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "EXCEPT")
  stovrel_system_dlls(dlls ${program})
  # A set of DLLs of its own has a folder of its own.
  set(set ${program})
  foreach(dll IN LISTS arg_EXCEPT)
    if(NOT dll IN_LIST dlls)
      message(FATAL_ERROR "${dll} is no system DLL of ${program}")
    endif()
    list(REMOVE_ITEM dlls ${dll})
    set(set ${target})
  endforeach()
  stovrel_delay_load(${target} ${set} ${dlls})
endfunction()
