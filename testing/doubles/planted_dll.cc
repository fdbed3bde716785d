// A DLL that only records that it was loaded: it creates "<its path>.loaded"
// beside itself. Tests put it beside the launcher under the name of a system
// DLL, to see whether the launcher ever takes that DLL from its own folder.
#include <windows.h>

#include <string>

#include "base/win/scoped_handle.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(instance, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return TRUE;
  const std::wstring marker = std::wstring(path, length) + L".loaded";
  // Created and closed at once: only its existence counts.
  base::win::ScopedHandle(::CreateFileW(marker.c_str(), GENERIC_WRITE, 0,
                                        nullptr, CREATE_ALWAYS, 0, nullptr));
  return TRUE;
}
