/*
 * Builds a tag (prefix, text, NUL padding, then a four-byte length) and appends it to the end of a
 * program file. The functions below it only copy the program and append that tag, either to a copy
 * or to the built launcher placed in a folder.
 */
#include "testing/helpers/tag_stamper.h"
#include "base/win/scoped_handle.h"

#include <windows.h>

#include "testing/helpers/test_util.h"

namespace testing_util {

std::string MakeTag(std::string_view text, const TagLayout& layout) {
  std::string tag = layout.prefix;
  tag.append(text);
  tag.append(layout.nul_count, '\0');
  // The length covers the whole tag, its own four bytes included: the default prefix (17 bytes),
  // text "{}" (2) and one NUL make 20, so 24 is stored.
  const uint32_t length = layout.length_override.value_or(
      static_cast<uint32_t>(tag.size() + sizeof(uint32_t)));
  // Least significant byte first, so 24 is written as 18 00 00 00.
  for (int i = 0; i < 4; ++i)
    tag.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
  return tag;
}

bool AppendTag(const base::FilePath& file, std::string_view text,
               const TagLayout& layout) {
  // With FILE_APPEND_DATA alone, every write lands at the end of the file. OPEN_EXISTING fails on
  // a missing file rather than creating one.
  const base::win::ScopedHandle handle(
      ::CreateFileW(file.value().c_str(), FILE_APPEND_DATA, 0, nullptr,
                    OPEN_EXISTING, 0, nullptr));
  if (!handle.is_valid()) return false;
  const std::string tag = MakeTag(text, layout);
  DWORD written = 0;
  return ::WriteFile(handle.get(), tag.data(), static_cast<DWORD>(tag.size()),
                     &written, nullptr) &&
         written == tag.size();
}

bool CopyAndStampTag(const base::FilePath& from, const base::FilePath& to,
                     std::string_view text, const TagLayout& layout) {
  return CopyFileTo(from, to) && AppendTag(to, text, layout);
}

bool CopyWithTag(const base::FilePath& from, const base::FilePath& to,
                 const char* tag) {
  return tag ? CopyAndStampTag(from, to, tag) : CopyFileTo(from, to);
}

bool StampLauncherCopy(const base::FilePath& dir, std::string_view text,
                       const TagLayout& layout, base::FilePath* launcher) {
  const base::FilePath copy = dir.Append(L"stovrel_launcher.exe");
  if (launcher) *launcher = copy;
  return CopyAndStampTag(BuiltLauncher(), copy, text, layout);
}

}  // namespace testing_util
