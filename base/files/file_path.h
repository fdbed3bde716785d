#ifndef BASE_FILES_FILE_PATH_H_
#define BASE_FILES_FILE_PATH_H_

#include <string>
#include <string_view>

namespace base {

// A Windows path held as UTF-16 text. Separators are '\\' and '/'.
class FilePath {
 public:
  using StringType = std::wstring;
  using CharType = wchar_t;
  static constexpr CharType kSeparators[] = L"\\/";
  static constexpr CharType kExtensionSeparator = L'.';

  FilePath() = default;
  // Cut at the first NUL character.
  explicit FilePath(std::wstring_view path);

  const StringType& value() const { return path_; }
  bool empty() const { return path_.empty(); }
  // The path as UTF-8; an unpaired surrogate becomes U+FFFD, so the text
  // does not always lead back to the same file.
  std::string AsUTF8Unsafe() const;
  static bool IsSeparator(CharType c);

  // The path with the last component removed ("." when none is left).
  FilePath DirName() const;
  FilePath BaseName() const;
  // The last extension with its dot (".exe"), or empty.
  StringType Extension() const;
  FilePath RemoveExtension() const;
  // Puts a dot and the extension behind the name, with no second dot when the
  // name already ends with one; an empty extension changes nothing.
  FilePath AddExtension(std::wstring_view extension) const;
  FilePath AddExtensionASCII(std::string_view extension) const;
  FilePath ReplaceExtension(std::wstring_view extension) const;

  // Joins with one separator; an empty component adds nothing, and the
  // component is cut at an embedded NUL.
  FilePath Append(std::wstring_view component) const;
  FilePath Append(const FilePath& component) const;

  bool operator==(const FilePath& other) const { return path_ == other.path_; }

 private:
  void StripTrailingSeparators();

  StringType path_;
};

}  // namespace base

#endif  // BASE_FILES_FILE_PATH_H_
