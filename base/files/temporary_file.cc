#include "base/files/file_util.h"

// Kept apart from the rest of file_util so that programs that create no
// temporary file do not import bcrypt.dll.

#include <windows.h>
#include <bcrypt.h>

#include <cstdint>
#include <cwchar>

#include "base/win/scoped_handle.h"
#include "base/win/system_library.h"

namespace base {
namespace {

constexpr int kMaxTemporaryFileAttempts = 100;

// The temporary folder without its trailing separator; empty when Windows
// gives none or one that does not fit.
FilePath GetTempDir() {
  wchar_t buffer[MAX_PATH];
  const DWORD len = ::GetTempPathW(MAX_PATH, buffer);
  if (len == 0 || len >= MAX_PATH) return FilePath();
  std::wstring_view dir(buffer, len);
  while (dir.size() > 1 && FilePath::IsSeparator(dir.back()))
    dir.remove_suffix(1);
  return FilePath(dir);
}

// A random RFC 4122 version-4 UUID in lower-case hexadecimal; empty when
// the system has no random bytes to give.
std::wstring RandomUuidText() {
  uint64_t bytes[2];
  if (!win::LoadSystemLibrary(L"bcrypt.dll") ||
      !BCRYPT_SUCCESS(
          ::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(bytes),
                            sizeof(bytes), BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    return std::wstring();
  }
  // Version 4 in the high nibble of the third group, variant 10 in the top
  // bits of the fourth.
  bytes[0] = (bytes[0] & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
  bytes[1] = (bytes[1] & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
  wchar_t text[40];
  std::swprintf(text, 40, L"%08x-%04x-%04x-%04x-%012llx",
                static_cast<unsigned>(bytes[0] >> 32),
                static_cast<unsigned>((bytes[0] >> 16) & 0xFFFF),
                static_cast<unsigned>(bytes[0] & 0xFFFF),
                static_cast<unsigned>(bytes[1] >> 48),
                static_cast<unsigned long long>(bytes[1] & 0xFFFFFFFFFFFFull));
  return text;
}

}  // namespace

bool CreateTemporaryFile(FilePath* path) {
  const FilePath dir = GetTempDir();
  if (dir.empty()) return false;
  for (int attempt = 0; attempt < kMaxTemporaryFileAttempts; ++attempt) {
    const std::wstring uuid = RandomUuidText();
    if (uuid.empty()) continue;
    const FilePath candidate = dir.Append(uuid + L".tmp");
    // CREATE_NEW never takes over a file that is there already. The file
    // is only made here, and closed again at once.
    const win::ScopedHandle file(
        ::CreateFileW(candidate.value().c_str(), GENERIC_READ | GENERIC_WRITE,
                      0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.is_valid()) continue;

    wchar_t long_path[MAX_PATH + 1];
    const DWORD len =
        ::GetLongPathNameW(candidate.value().c_str(), long_path, MAX_PATH + 1);
    *path = (len > 0 && len <= MAX_PATH)
                ? FilePath(std::wstring_view(long_path, len))
                : candidate;
    return true;
  }
  return false;
}

}  // namespace base
