#include "base/files/plain_file_name.h"

namespace base {

namespace {

wchar_t ToUpperASCII(wchar_t c) {
  return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

bool EqualsASCIIIgnoringCase(std::wstring_view text, std::wstring_view upper) {
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (ToUpperASCII(text[i]) != upper[i]) return false;
  }
  return true;
}

// Windows opens a device for these names whatever extension follows them.
bool IsReservedDeviceName(std::wstring_view name) {
  std::wstring_view stem = name.substr(0, name.find(L'.'));
  while (!stem.empty() && stem.back() == L' ') stem.remove_suffix(1);
  for (std::wstring_view device :
       {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
    if (EqualsASCIIIgnoringCase(stem, device)) return true;
  }
  if (stem.size() != 4) return false;
  const std::wstring_view prefix = stem.substr(0, 3);
  if (!EqualsASCIIIgnoringCase(prefix, L"COM") &&
      !EqualsASCIIIgnoringCase(prefix, L"LPT")) {
    return false;
  }
  // Digits, and the superscript one, two and three.
  const wchar_t number = stem[3];
  return (number >= L'0' && number <= L'9') || number == L'\x00B9' ||
         number == L'\x00B2' || number == L'\x00B3';
}

}  // namespace

bool IsPlainFileName(std::wstring_view name) {
  if (name.empty()) return false;
  for (wchar_t c : name) {
    if (c < 0x20 ||
        std::wstring_view(L"\\/:<>\"|?*").find(c) != std::wstring_view::npos) {
      return false;
    }
  }
  // Normalization drops trailing dots and blanks: "..." and " .." climb up
  // like "..", and "1.0." names "1.0". A name of dots and blanks only ends in
  // one of them too.
  if (name.back() == L'.' || name.back() == L' ') return false;
  return !IsReservedDeviceName(name);
}

}  // namespace base
