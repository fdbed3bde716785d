#include "pe_tag_helper/executable_tag.h"

#include <windows.h>

#include <cwchar>

#include "pe_tag_helper/pe_tag_helper.h"

namespace pe_tag_helper {

bool ReadExecutableTag(std::string* tag) {
  wchar_t exe_path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, exe_path, MAX_PATH);
  // Older systems leave a cut-short path without its terminator.
  const std::wstring path(exe_path, ::wcsnlen(exe_path, MAX_PATH));
  PeTagHelper helper(kPeTagPrefix);
  return helper.GetTag(path, tag);
}

}  // namespace pe_tag_helper
