#ifndef BASE_WIN_REGISTRY_H_
#define BASE_WIN_REGISTRY_H_

#include <windows.h>

#include <string>

namespace base {
namespace win {

// An open registry key, closed when the object goes. Results are Win32 error
// codes (ERROR_SUCCESS on success).
class RegKey {
 public:
  RegKey() = default;
  RegKey(HKEY rootkey, const wchar_t* subkey, REGSAM access);
  ~RegKey();
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;

  LONG Open(HKEY rootkey, const wchar_t* subkey, REGSAM access);
  // Opens the key, making it (and the keys above it) when missing.
  LONG Create(HKEY rootkey, const wchar_t* subkey, REGSAM access);
  void Close();
  bool Valid() const { return key_ != nullptr; }
  HKEY Handle() const { return key_; }

  // A string value: REG_SZ as stored, REG_EXPAND_SZ with its environment
  // variables expanded. Values (also after expansion) of more than
  // kMaxStringLength units, terminator included, give ERROR_MORE_DATA; other
  // types ERROR_CANTREAD. *out_value changes only on success.
  LONG ReadValue(const wchar_t* name, std::wstring* out_value) const;

  // Writes a string value (REG_SZ or REG_EXPAND_SZ, with its terminator) or
  // a REG_DWORD.
  LONG WriteValue(const wchar_t* name, const std::wstring& value,
                  DWORD type = REG_SZ);
  LONG WriteValue(const wchar_t* name, DWORD value);

  static constexpr DWORD kMaxStringLength = 1024;

 private:
  HKEY key_ = nullptr;
};

}  // namespace win
}  // namespace base

#endif  // BASE_WIN_REGISTRY_H_
