// Hooks of the delay-load helper, linked into every program that delay-loads
// system DLLs (cmake/delay_load.cmake). The helper loads such a DLL on the
// first call of one of its functions. With these hooks it takes the DLL from
// the system folder only (base::win::LoadSystemLibrary), never from the
// program's own folder, where a file of the same name may have been put.
// Every operation loads its DLLs through LoadSystemLibrary before its first
// call and fails on its own without them, so a DLL or function missing here
// is a fault of the program: it is logged and ends in the helper's
// structured exception (0xC06D007E for a DLL, 0xC06D007F for a function),
// which ends the process like any other fault and reaches the crash handler
// where one is installed. Nothing is ever called through an empty pointer.
#include <windows.h>
// After windows.h, which it needs.
#include <delayimp.h>

#include <string>

#include "base/logging.h"
#include "base/win/fatal_exception.h"
#include "base/win/system_library.h"

// The Microsoft headers declare the hooks const unless asked otherwise.
#if defined(_MSC_VER) && !defined(DELAYIMP_INSECURE_WRITABLE_HOOKS)
#define STOVREL_DELAY_LOAD_HOOK const
#else
#define STOVREL_DELAY_LOAD_HOOK
#endif

namespace {

// As the helper itself reports a failure, but not continuable: returning
// from here would let the helper look for the DLL along the default search
// path after all.
[[noreturn]] void RaiseLoadFailure(PDelayLoadInfo info) {
  const ULONG_PTR argument = reinterpret_cast<ULONG_PTR>(info);
  base::win::RaiseFatalException(
      VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND), 1, &argument);
}

FARPROC WINAPI NotifyHook(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary) return nullptr;
  // The names come from our own import libraries: ASCII.
  const std::string narrow(info->szDll);
  const std::wstring name(narrow.begin(), narrow.end());
  HMODULE module = base::win::LoadSystemLibrary(name.c_str());
  if (!module) {
    info->dwLastError = ::GetLastError();  // logged by LoadSystemLibrary
    RaiseLoadFailure(info);
  }
  return reinterpret_cast<FARPROC>(module);
}

// Only a missing function gets here: NotifyHook handles a missing DLL. The
// helper raises its exception once this returns null.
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
