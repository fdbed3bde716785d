#include "testing/helpers/pe_imports.h"

#include <windows.h>
// After windows.h, which it needs.
#include <delayimp.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "testing/helpers/test_util.h"

namespace testing_util {

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

// The file's bytes with bounds-checked reads by file offset or by address
// (RVA) as the loader maps them.
class PeFile {
 public:
  explicit PeFile(std::string bytes) : bytes_(std::move(bytes)) {}

  bool Parse() {
    IMAGE_DOS_HEADER dos;
    if (!Read(0, &dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) return false;
    const size_t nt = static_cast<size_t>(dos.e_lfanew);
    if (!Read(nt, &headers_) || headers_.Signature != IMAGE_NT_SIGNATURE ||
        headers_.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
      return false;
    }
    size_t table = nt + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                   headers_.FileHeader.SizeOfOptionalHeader;
    for (WORD i = 0; i < headers_.FileHeader.NumberOfSections; ++i) {
      IMAGE_SECTION_HEADER section;
      if (!Read(table, &section)) return false;
      sections_.push_back(section);
      table += sizeof(section);
    }
    return true;
  }

  template <typename T>
  bool Read(size_t offset, T* out) const {
    if (offset == kNone || offset > bytes_.size() ||
        bytes_.size() - offset < sizeof(T)) {
      return false;
    }
    std::memcpy(out, bytes_.data() + offset, sizeof(T));
    return true;
  }

  // Where the byte at rva lies in the file; kNone when nowhere (outside
  // every section, or in a part that the loader fills with zeros).
  size_t Offset(DWORD rva) const {
    for (const IMAGE_SECTION_HEADER& section : sections_) {
      if (rva < section.VirtualAddress) continue;
      // Raw data past the section's own size is file padding.
      const DWORD stored =
          section.Misc.VirtualSize
              ? std::min(section.Misc.VirtualSize, section.SizeOfRawData)
              : section.SizeOfRawData;
      const DWORD within = rva - section.VirtualAddress;
      if (within < stored) return section.PointerToRawData + within;
    }
    return kNone;
  }

  // The NUL-terminated printable ASCII text at rva; empty when there is none.
  std::string Text(DWORD rva) const {
    std::string text;
    size_t offset = Offset(rva);
    char c;
    while (text.size() < MAX_PATH && Read(offset, &c)) {
      if (c == '\0') return text;
      if (c < 0x20 || c > 0x7e) break;
      text += c;
      ++offset;
    }
    return std::string();
  }

  const IMAGE_DATA_DIRECTORY& Directory(int index) const {
    return headers_.OptionalHeader.DataDirectory[index];
  }
  const std::vector<IMAGE_SECTION_HEADER>& sections() const {
    return sections_;
  }

 private:
  std::string bytes_;
  IMAGE_NT_HEADERS64 headers_ = {};
  std::vector<IMAGE_SECTION_HEADER> sections_;
};

bool EndsWithDll(const std::string& name) {
  if (name.size() <= 4) return false;
  return base::ToLowerASCII(name.substr(name.size() - 4)) == ".dll";
}

// A descriptor as dlltool writes it: addresses relative to the image, no
// bound or unload tables, and a name that is a DLL's.
bool IsDelayDescriptor(const PeFile& pe, const ImgDelayDescr& d) {
  return d.grAttrs == dlattrRva && d.rvaHmod != 0 &&
         pe.Offset(d.rvaIAT) != kNone && pe.Offset(d.rvaINT) != kNone &&
         d.rvaBoundIAT == 0 && d.rvaUnloadIAT == 0 && d.dwTimeStamp == 0 &&
         EndsWithDll(pe.Text(d.rvaDLLName));
}

// The DLL names of a directory's table of descriptors, which ends with one
// that names nothing.
template <typename Descriptor, DWORD Descriptor::*kName>
std::vector<std::string> TableNames(const PeFile& pe, int directory) {
  std::vector<std::string> names;
  const DWORD address = pe.Directory(directory).VirtualAddress;
  if (address == 0) return names;
  size_t offset = pe.Offset(address);
  Descriptor d;
  while (pe.Read(offset, &d) && d.*kName != 0) {
    names.push_back(pe.Text(d.*kName));
    offset += sizeof(d);
  }
  return names;
}

// "<dll>!<function>" for each function of the import table named by name.
std::vector<std::string> FunctionsAtStart(const PeFile& pe) {
  std::vector<std::string> functions;
  const DWORD address =
      pe.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress;
  if (address == 0) return functions;
  size_t offset = pe.Offset(address);
  IMAGE_IMPORT_DESCRIPTOR d;
  while (pe.Read(offset, &d) && d.Name != 0) {
    const std::string dll = pe.Text(d.Name);
    // The lookup table, or (without one) the address table as stored.
    const DWORD table =
        d.OriginalFirstThunk ? d.OriginalFirstThunk : d.FirstThunk;
    size_t entry = pe.Offset(table);
    ULONGLONG thunk;
    while (pe.Read(entry, &thunk) && thunk != 0) {
      if (!(thunk & IMAGE_ORDINAL_FLAG64)) {
        // IMAGE_IMPORT_BY_NAME: a hint, then the name.
        const DWORD by_name = static_cast<DWORD>(thunk);
        functions.push_back(dll + "!" + pe.Text(by_name + sizeof(WORD)));
      }
      entry += sizeof(thunk);
    }
    offset += sizeof(d);
  }
  return functions;
}

std::vector<std::string> DelayLoaded(const PeFile& pe) {
  if (pe.Directory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT).VirtualAddress != 0) {
    return TableNames<ImgDelayDescr, &ImgDelayDescr::rvaDLLName>(
        pe, IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT);
  }
  std::vector<std::string> names;
  // dlltool aligns its descriptors to 16 bytes.
  for (const IMAGE_SECTION_HEADER& section : pe.sections()) {
    for (DWORD within = 0;
         within + sizeof(ImgDelayDescr) <= section.SizeOfRawData;
         within += 16) {
      ImgDelayDescr d;
      if (pe.Read(section.PointerToRawData + within, &d) &&
          IsDelayDescriptor(pe, d)) {
        names.push_back(pe.Text(d.rvaDLLName));
      }
    }
  }
  return names;
}

}  // namespace

bool ReadPeImports(const base::FilePath& exe, PeImports* imports) {
  std::string bytes;
  if (!ReadFileToString(exe, &bytes)) return false;
  PeFile pe(std::move(bytes));
  if (!pe.Parse()) return false;

  imports->at_start =
      TableNames<IMAGE_IMPORT_DESCRIPTOR, &IMAGE_IMPORT_DESCRIPTOR::Name>(
          pe, IMAGE_DIRECTORY_ENTRY_IMPORT);
  imports->functions_at_start = FunctionsAtStart(pe);
  imports->delay_loaded = DelayLoaded(pe);
  return true;
}

bool IsSystemDll(const std::string& name) {
  wchar_t folder[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  const base::FilePath path = base::FilePath(std::wstring(folder, length))
                                  .Append(base::UTF8ToWide(name));
  return ::GetFileAttributesW(path.value().c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::set<std::string> LowerCaseSet(const std::vector<std::string>& names) {
  std::set<std::string> lower;
  for (const std::string& name : names) lower.insert(base::ToLowerASCII(name));
  return lower;
}

}  // namespace testing_util
