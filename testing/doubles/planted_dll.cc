// A DLL that only records that it was loaded: it appends "loaded=1" to
// "<its path>.record". Tests put it beside the launcher under the name of a
// system DLL, to see whether the launcher ever takes that DLL from its own
// folder.
#include <windows.h>

#include <string>

#include "testing/doubles/double_record.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(instance, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return TRUE;
  double_record::AppendToFile(std::wstring(path, length) + L".record",
                              "loaded=1\n");
  return TRUE;
}
