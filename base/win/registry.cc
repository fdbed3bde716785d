#include "base/win/registry.h"

#include "base/win/system_library.h"

namespace base {
namespace win {

RegKey::RegKey(HKEY rootkey, const wchar_t* subkey, REGSAM access) {
  Open(rootkey, subkey, access);
}

RegKey::~RegKey() { Close(); }

LONG RegKey::Open(HKEY rootkey, const wchar_t* subkey, REGSAM access) {
  Close();
  if (!LoadSystemLibrary(L"advapi32.dll")) return ::GetLastError();
  HKEY key = nullptr;
  const LONG result = ::RegOpenKeyExW(rootkey, subkey, 0, access, &key);
  if (result == ERROR_SUCCESS) key_ = key;
  return result;
}

LONG RegKey::Create(HKEY rootkey, const wchar_t* subkey, REGSAM access) {
  Close();
  if (!LoadSystemLibrary(L"advapi32.dll")) return ::GetLastError();
  HKEY key = nullptr;
  const LONG result = ::RegCreateKeyExW(rootkey, subkey, 0, nullptr, 0, access,
                                        nullptr, &key, nullptr);
  if (result == ERROR_SUCCESS) key_ = key;
  return result;
}

void RegKey::Close() {
  if (key_) ::RegCloseKey(key_);
  key_ = nullptr;
}

LONG RegKey::ReadValue(const wchar_t* name, std::wstring* out_value) const {
  if (!key_) return ERROR_INVALID_HANDLE;
  wchar_t raw[kMaxStringLength] = {};
  DWORD type = REG_NONE;
  DWORD size = sizeof(raw);
  const LONG result = ::RegQueryValueExW(key_, name, nullptr, &type,
                                         reinterpret_cast<BYTE*>(raw), &size);
  if (result != ERROR_SUCCESS) return result;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_CANTREAD;

  // The stored data need not end with a NUL; without one it must still
  // leave room for it.
  const size_t units = size / sizeof(wchar_t);
  size_t length = 0;
  while (length < units && raw[length] != L'\0') ++length;
  if (length >= kMaxStringLength) return ERROR_MORE_DATA;
  raw[length] = L'\0';

  if (type == REG_SZ) {
    out_value->assign(raw, length);
    return ERROR_SUCCESS;
  }
  wchar_t expanded[kMaxStringLength];
  const DWORD needed =
      ::ExpandEnvironmentStringsW(raw, expanded, kMaxStringLength);
  if (needed == 0) return static_cast<LONG>(::GetLastError());
  if (needed > kMaxStringLength) return ERROR_MORE_DATA;
  out_value->assign(expanded);
  return ERROR_SUCCESS;
}

LONG RegKey::WriteValue(const wchar_t* name, const std::wstring& value,
                        DWORD type) {
  if (!key_) return ERROR_INVALID_HANDLE;
  return ::RegSetValueExW(
      key_, name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
      static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

LONG RegKey::WriteValue(const wchar_t* name, DWORD value) {
  if (!key_) return ERROR_INVALID_HANDLE;
  return ::RegSetValueExW(key_, name, 0, REG_DWORD,
                          reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

}  // namespace win
}  // namespace base
