// The application for the launch benchmark: as its first act it records the
// performance counter beside itself ("<exe>.start"), then exits. The file is
// written under another name and renamed, so a reader never sees half of it.
#include <windows.h>

#include <cstdio>
#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  LARGE_INTEGER now;
  ::QueryPerformanceCounter(&now);
  wchar_t path[MAX_PATH * 4];
  const DWORD len = ::GetModuleFileNameW(nullptr, path, ARRAYSIZE(path));
  const std::wstring record = std::wstring(path, len) + L".start";
  const std::wstring partial = record + L".part";
  char text[32];
  const int size = std::snprintf(text, sizeof(text), "%lld", now.QuadPart);
  HANDLE file = ::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  ::WriteFile(file, text, static_cast<DWORD>(size), &written, nullptr);
  ::CloseHandle(file);
  return ::MoveFileExW(partial.c_str(), record.c_str(), MOVEFILE_REPLACE_EXISTING)
             ? 0
             : 1;
}
