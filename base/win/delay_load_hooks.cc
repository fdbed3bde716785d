// Hooks of the delay-load helper, linked into every program that delay-loads
// system DLLs (cmake/delay_load.cmake). The helper loads such a DLL on the
// first call of one of its functions. Every operation loads its DLLs from
// the system folder through base::win::LoadSystemLibrary before its first
// call, and fails on its own without them; so the helper finds each DLL
// loaded already and takes that module. A call into a DLL that
// LoadSystemLibrary has not loaded (not at all, or only as another DLL's
// import) skipped its operation's load: a programming error, which stops the
// process (CHECK) instead of loading the DLL by name along the search path,
// where a file of the same name may have been put beside the program. A
// function missing from a loaded DLL is logged and ends in the helper's
// structured exception (0xC06D007F). Both reach the crash handler where one
// is installed; nothing is ever called through an empty pointer.
#include <windows.h>
// After windows.h, which it needs.
#include <delayimp.h>

#include "base/check.h"
#include "base/logging.h"
#include "base/win/system_library.h"

// The Microsoft headers declare the hooks const unless asked otherwise.
#if defined(_MSC_VER) && !defined(DELAYIMP_INSECURE_WRITABLE_HOOKS)
#define STOVREL_DELAY_LOAD_HOOK const
#else
#define STOVREL_DELAY_LOAD_HOOK
#endif

namespace {

FARPROC WINAPI NotifyHook(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary) return nullptr;
  // Only a module that LoadSystemLibrary handed out counts: one that another
  // DLL brought in (shell32 brings user32) says nothing of the operation's
  // own load, which is missing wherever that other DLL is not loaded. One
  // more reference to the module, which the helper drops again should
  // another thread have stored it first.
  HMODULE module = nullptr;
  const bool loaded_before_its_first_call =
      ::GetModuleHandleExA(0, info->szDll, &module) != FALSE &&
      base::win::WasLoadedAsSystemLibrary(module);
  if (!loaded_before_its_first_call) {
    LOG(ERROR) << "A call into " << info->szDll
               << " before base::win::LoadSystemLibrary loaded it";
  }
  CHECK(loaded_before_its_first_call);
  return reinterpret_cast<FARPROC>(module);
}

// Only a missing function gets here: NotifyHook always hands the helper a
// module. The helper raises its exception once this returns null.
FARPROC WINAPI FailureHook(unsigned notification, PDelayLoadInfo info) {
  if (notification == dliFailGetProc) {
    ELOG(ERROR, info->dwLastError)
        << "Cannot find "
        << (info->dlp.fImportByName ? info->dlp.szProcName : "a function")
        << " in " << info->szDll;
  }
  return nullptr;
}

}  // namespace

// Declared extern "C" by <delayimp.h>; these definitions replace the
// runtime's empty defaults.
STOVREL_DELAY_LOAD_HOOK PfnDliHook __pfnDliNotifyHook2 = NotifyHook;
STOVREL_DELAY_LOAD_HOOK PfnDliHook __pfnDliFailureHook2 = FailureHook;
