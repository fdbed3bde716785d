#ifndef TESTING_HELPERS_TAG_STAMPER_H_
#define TESTING_HELPERS_TAG_STAMPER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/files/file_path.h"

namespace testing_util {

// How a tag is laid out. The defaults give a well-formed tag: prefix, text,
// one NUL and the true length.
struct TagLayout {
  std::string prefix = "Korvander-PE-Tag=";
  // NULs between the text and the length field; 0 lets the text run into it.
  size_t nul_count = 1;
  // Stored instead of the true length, to make a broken tag.
  std::optional<uint32_t> length_override;
};

// The tag's bytes, length field included.
std::string MakeTag(std::string_view text, const TagLayout& layout = {});

// Appends a tag to the end of file.
bool AppendTag(const base::FilePath& file, std::string_view text,
               const TagLayout& layout = {});

// Copies from to to and stamps the copy (the original stays untouched).
bool CopyAndStampTag(const base::FilePath& from, const base::FilePath& to,
                     std::string_view text, const TagLayout& layout = {});

// Copies from to to, stamped with tag unless tag is null: then the copy
// has no tag at all.
bool CopyWithTag(const base::FilePath& from, const base::FilePath& to,
                 const char* tag);

// Copies the built stovrel_launcher.exe into dir under its own name, stamped
// with text; the copy's path goes to *launcher when not null.
bool StampLauncherCopy(const base::FilePath& dir, std::string_view text,
                       const TagLayout& layout = {},
                       base::FilePath* launcher = nullptr);

}  // namespace testing_util

#endif  // TESTING_HELPERS_TAG_STAMPER_H_
