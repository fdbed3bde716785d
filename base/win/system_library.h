#ifndef BASE_WIN_SYSTEM_LIBRARY_H_
#define BASE_WIN_SYSTEM_LIBRARY_H_

#include <windows.h>

#include <initializer_list>

namespace base {
namespace win {

// Takes the program's own folder and the current folder off the DLL search
// path of the process: every later load by name, ours and those the system
// DLLs make themselves (the TLS stack, COM, the shell), looks in the system
// folder only, so a file put beside the program under a system DLL's name is
// never run. The first statement of a program's main: the DLLs of the
// import table are loaded before it, and must be known DLLs or the
// program's own (velquin.dll).
//
// A system without SetDefaultDllDirectories (Windows 7 without the update
// that brought it) keeps the program's folder on the path; the current
// folder goes all the same, and LoadSystemLibrary loads by the system
// folder's full path there.
void RestrictDllSearchToSystemFolder();

// The system DLL name ("winhttp.dll"), loaded from the system folder only
// and kept loaded for the process; null, with the last error set, when it
// cannot be loaded there. Every operation that calls a delay-loaded DLL asks
// for it here first and, without it, fails as its own failure would: a call
// into a delay-loaded DLL that is not loaded yet stops the process
// (base/win/delay_load_hooks.cc). A DLL that cannot be loaded is logged once.
HMODULE LoadSystemLibrary(const wchar_t* name);

// LoadSystemLibrary for each name, in order, up to the first that fails:
// true when all were loaded. Also for the DLLs that the system's own DLLs
// load by name while they work for an operation: loaded from the system
// folder first, the module of that name is found loaded, and no search
// path is looked at (Wine's own DLLs search the process's path for those
// they delay-load, whatever SetDefaultDllDirectories said).
bool LoadSystemLibraries(std::initializer_list<const wchar_t*> names);

// Whether module is one that LoadSystemLibrary handed out: the delay-load
// hooks take no other, so a call that no load here preceded is caught even
// when some other DLL brought the module in (shell32 brings user32).
bool WasLoadedAsSystemLibrary(HMODULE module);

// Makes the process act as on a system without SetDefaultDllDirectories and
// the LOAD_LIBRARY_SEARCH_* flags, for a test of that way; before the first
// call of the functions above.
void DisableDllSearchFlagsForTesting();

}  // namespace win
}  // namespace base

#endif  // BASE_WIN_SYSTEM_LIBRARY_H_
