#include "pe_tag_helper/pe_tag_helper.h"

#include <cstdio>
#include <cstring>

#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"

const char kPeTagPrefix[] = "Korvander-PE-Tag=";

PeTagHelper::PeTagHelper(const char* prefix) : prefix_(prefix) {}

bool PeTagHelper::GetTag(const std::wstring& path, std::string* tag) {
  if (ReadFile(path) != 0) return false;

  // Offsets are unsigned 64-bit on purpose: a file too short for the length
  // field, or a length beyond the file, wraps to a huge offset that
  // GetDataAt refuses instead of reading in front of the buffer.
  const uint64_t size = content_.size();
  const auto* length_field = reinterpret_cast<const unsigned char*>(
      GetDataAt<uint32_t>(size - sizeof(uint32_t), 0));
  if (!length_field) return false;
  const uint32_t length = static_cast<uint32_t>(length_field[0]) |
                          static_cast<uint32_t>(length_field[1]) << 8 |
                          static_cast<uint32_t>(length_field[2]) << 16 |
                          static_cast<uint32_t>(length_field[3]) << 24;
  if (length == 0) {
    LOG(ERROR) << "tag length is zero";
    return false;
  }
  LOG(ERROR) << "pe tag whole length is" << length;

  const uint64_t tag_start = size - length;
  if (!GetDataAt<char>(tag_start, 0)) {
    LOG(ERROR) << "fail to get tag from pe format";
    return false;
  }

  const size_t prefix_length = std::strlen(prefix_);
  const size_t start = static_cast<size_t>(tag_start);
  const size_t available = content_.size() - start;
  if (available < prefix_length ||
      content_.compare(start, prefix_length, prefix_, prefix_length) != 0) {
    LOG(ERROR) << "tag prefix mismatch";
    return false;
  }

  const size_t text_start = start + prefix_length;
  size_t text_end = content_.find('\0', text_start);
  if (text_end == std::string::npos) text_end = content_.size();
  tag->assign(content_, text_start, text_end - text_start);
  return true;
}

int PeTagHelper::ReadFile(const std::wstring& path) {
  // Shared open: the running executable itself is read this way.
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (!file) {
    LOG(ERROR) << "fail to read file:" << base::WideToUTF8(path);
    return -1;
  }
  std::string content;
  char buffer[64 * 1024];
  for (;;) {
    const size_t read = std::fread(buffer, 1, sizeof(buffer), file);
    content.append(buffer, read);
    if (read < sizeof(buffer)) break;  // end of file or a read error
  }
  std::fclose(file);
  content_ = std::move(content);
  return 0;
}

template <typename T>
const T* PeTagHelper::GetDataAt(uint64_t offset, uint64_t base) {
  const uint64_t position = offset + base;
  const uint64_t buffer_size = content_.size();
  const bool fits = position >= offset && sizeof(T) <= buffer_size &&
                    position <= buffer_size - sizeof(T);
  if (!fits) {
    LOG(ERROR) << "offset is out of range. offset=" << position
               << ", typesize=" << static_cast<uint64_t>(sizeof(T))
               << ", bufsize=" << buffer_size;
    return nullptr;
  }
  return reinterpret_cast<const T*>(content_.data() + position);
}

template const uint32_t* PeTagHelper::GetDataAt<uint32_t>(uint64_t, uint64_t);
template const char* PeTagHelper::GetDataAt<char>(uint64_t, uint64_t);
