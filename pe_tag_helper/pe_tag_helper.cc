#include "pe_tag_helper/pe_tag_helper.h"

#include <io.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <string_view>

#include "base/files/scoped_file.h"
#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"

namespace pe_tag_helper {

const char kPeTagPrefix[] = "Korvander-PE-Tag=";

namespace {

// The C runtime reads at most this much per call here.
constexpr size_t kMaxReadChunk = size_t{1} << 30;

}  // namespace

PeTagHelper::PeTagHelper(const char* prefix) : prefix_(prefix) {}

bool PeTagHelper::GetTag(const std::wstring& path, std::string* tag) {
  if (ReadFile(path) != 0) return false;

  // Offsets are unsigned 64-bit on purpose: a file too short for the length
  // field, or a length beyond the file, wraps to a huge offset that
  // GetDataAt refuses instead of reading in front of the buffer.
  const uint64_t size = content_size_;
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

  const std::string_view content(content_.get(), content_size_);
  const std::string_view prefix(prefix_);
  const std::string_view tag_bytes =
      content.substr(static_cast<size_t>(tag_start));
  if (tag_bytes.substr(0, prefix.size()) != prefix) {
    LOG(ERROR) << "tag prefix mismatch";
    return false;
  }

  const std::string_view text = tag_bytes.substr(prefix.size());
  tag->assign(text.substr(0, text.find('\0')));
  return true;
}

int PeTagHelper::ReadFile(const std::wstring& path) {
  // Shared open: the running executable itself is read this way. A failure
  // to close goes unreported.
  const base::ScopedFILE file(_wfopen(path.c_str(), L"rb"));
  // One allocation of the file's size: a buffer grown step by step would ask,
  // through its doubling, for up to twice the file, more than the allocator
  // serves once the file passes 1 GiB. A file whose size cannot be had, or
  // whose memory cannot be had, counts as unreadable.
  const int64_t size = file ? _filelengthi64(_fileno(file.get())) : -1;
  std::unique_ptr<char[]> content(
      size >= 0 ? new (std::nothrow) char[static_cast<size_t>(size)] : nullptr);
  if (!content) {
    LOG(ERROR) << "fail to read file:" << base::WideToUTF8(path);
    return -1;
  }
  const size_t length = static_cast<size_t>(size);
  size_t total = 0;
  while (total < length) {
    const size_t read =
        std::fread(content.get() + total, 1,
                   std::min(length - total, kMaxReadChunk), file.get());
    total += read;
    if (read == 0) break;  // end of file (it shrank) or a read error
  }
  content_ = std::move(content);
  content_size_ = total;
  return 0;
}

template <typename T>
const T* PeTagHelper::GetDataAt(uint64_t offset, uint64_t base) {
  const uint64_t position = offset + base;
  const uint64_t buffer_size = content_size_;
  const bool fits = position >= offset && sizeof(T) <= buffer_size &&
                    position <= buffer_size - sizeof(T);
  if (!fits) {
    LOG(ERROR) << "offset is out of range. offset=" << position
               << ", typesize=" << static_cast<uint64_t>(sizeof(T))
               << ", bufsize=" << buffer_size;
    return nullptr;
  }
  return reinterpret_cast<const T*>(content_.get() + position);
}

template const uint32_t* PeTagHelper::GetDataAt<uint32_t>(uint64_t, uint64_t);
template const char* PeTagHelper::GetDataAt<char>(uint64_t, uint64_t);

}  // namespace pe_tag_helper
