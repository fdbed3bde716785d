#ifndef PE_TAG_HELPER_PE_TAG_HELPER_H_
#define PE_TAG_HELPER_PE_TAG_HELPER_H_

#include <cstdint>
#include <memory>
#include <string>

namespace pe_tag_helper {

// The text every tag begins with. At the very end of the executable:
//   prefix, UTF-8 JSON text, one or more NULs, and a 32-bit little-endian
//   length counting every byte from the prefix to the end of the file.
extern const char kPeTagPrefix[];

// Finds the tag at the end of a file. One reader serves one lookup: it holds
// the whole file while it lives.
class PeTagHelper {
 public:
  // prefix: NUL-terminated, not owned, must outlive the reader.
  explicit PeTagHelper(const char* prefix);
  PeTagHelper(const PeTagHelper&) = delete;
  PeTagHelper& operator=(const PeTagHelper&) = delete;

  // True when the file ends in a tag with the prefix: *tag then holds its
  // text (up to the first NUL), possibly empty. False otherwise, with *tag
  // unchanged. Reads the file once per call.
  bool GetTag(const std::wstring& path, std::string* tag);

  // 0 once the whole file is in memory, -1 when it cannot be opened or the
  // memory for it cannot be had (a file over 2 GiB never can).
  int ReadFile(const std::wstring& path);

  // The bytes at offset + base of the file read, when sizeof(T) bytes fit
  // there; else null after a log line. Instantiated for uint32_t and char.
  template <typename T>
  const T* GetDataAt(uint64_t offset, uint64_t base);

 private:
  // The file as read, in one allocation of its size.
  std::unique_ptr<char[]> content_;
  size_t content_size_ = 0;
  const char* prefix_;
};

}  // namespace pe_tag_helper

#endif  // PE_TAG_HELPER_PE_TAG_HELPER_H_
