#include "base/files/file_path.h"

#include "base/strings/utf_string_conversions.h"

namespace base {
namespace {

using StringType = FilePath::StringType;

// Length of the drive letter prefix ("C:"), or 0.
size_t DriveLetterLength(const StringType& path) {
  if (path.size() >= 2 && path[1] == L':' &&
      ((path[0] >= L'A' && path[0] <= L'Z') ||
       (path[0] >= L'a' && path[0] <= L'z'))) {
    return 2;
  }
  return 0;
}

size_t FinalSeparator(const StringType& path) {
  return path.find_last_of(FilePath::kSeparators);
}

}  // namespace

FilePath::FilePath(std::wstring_view path)
    : path_(path.substr(0, path.find(L'\0'))) {}

std::string FilePath::AsUTF8Unsafe() const { return WideToUTF8(path_); }

bool FilePath::IsSeparator(CharType c) { return c == L'\\' || c == L'/'; }

void FilePath::StripTrailingSeparators() {
  // Keeps a root such as "C:\" or "\" intact.
  const size_t start = DriveLetterLength(path_) + 1;
  while (path_.size() > start && IsSeparator(path_.back())) path_.pop_back();
}

FilePath FilePath::DirName() const {
  FilePath result(*this);
  result.StripTrailingSeparators();
  const size_t letter = DriveLetterLength(result.path_);
  const size_t sep = FinalSeparator(result.path_);
  if (sep == StringType::npos || sep < letter) {
    result.path_.resize(letter);  // "C:" or nothing
  } else if (sep == letter) {
    result.path_.resize(letter + 1);  // the root
  } else {
    result.path_.resize(sep);
  }
  result.StripTrailingSeparators();
  if (result.path_.empty()) result.path_ = L".";
  return result;
}

FilePath FilePath::BaseName() const {
  FilePath result(*this);
  result.StripTrailingSeparators();
  result.path_.erase(0, DriveLetterLength(result.path_));
  const size_t sep = FinalSeparator(result.path_);
  if (sep != StringType::npos) result.path_.erase(0, sep + 1);
  return result;
}

StringType FilePath::Extension() const {
  const StringType base = BaseName().value();
  if (base == L"." || base == L"..") return StringType();
  const size_t dot = base.rfind(kExtensionSeparator);
  return dot == StringType::npos ? StringType() : base.substr(dot);
}

FilePath FilePath::RemoveExtension() const {
  const StringType ext = Extension();
  if (ext.empty()) return *this;
  return FilePath(
      std::wstring_view(path_).substr(0, path_.size() - ext.size()));
}

FilePath FilePath::AddExtension(std::wstring_view extension) const {
  const std::wstring_view ext = extension.substr(0, extension.find(L'\0'));
  if (ext.empty() || ext == L".") return *this;
  const StringType base = BaseName().value();
  if (base.empty() || base == L"." || base == L"..") return FilePath();
  StringType str = path_;
  if (ext[0] != kExtensionSeparator && str.back() != kExtensionSeparator)
    str.push_back(kExtensionSeparator);
  str.append(ext);
  return FilePath(str);
}

FilePath FilePath::AddExtensionASCII(std::string_view extension) const {
  return AddExtension(ASCIIToWide(extension));
}

FilePath FilePath::ReplaceExtension(std::wstring_view extension) const {
  const StringType base = BaseName().value();
  if (base.empty() || base == L"." || base == L"..") return FilePath();
  FilePath no_ext = RemoveExtension();
  const std::wstring_view ext = extension.substr(0, extension.find(L'\0'));
  if (ext.empty() || ext == L".") return no_ext;
  StringType str = no_ext.path_;
  if (ext[0] != kExtensionSeparator) str.push_back(kExtensionSeparator);
  str.append(ext);
  return FilePath(str);
}

FilePath FilePath::Append(std::wstring_view component) const {
  const std::wstring_view appended = component.substr(0, component.find(L'\0'));
  if (path_ == L"." && !appended.empty()) return FilePath(appended);
  FilePath result(*this);
  result.StripTrailingSeparators();
  if (appended.empty()) return result;
  // No separator after an empty path or a bare drive letter ("C:").
  if (!result.path_.empty() && !IsSeparator(result.path_.back()) &&
      result.path_.size() != DriveLetterLength(result.path_)) {
    result.path_.push_back(L'\\');
  }
  result.path_.append(appended);
  return result;
}

FilePath FilePath::Append(const FilePath& component) const {
  return Append(component.value());
}

}  // namespace base
