#ifndef PE_TAG_HELPER_EXECUTABLE_TAG_H_
#define PE_TAG_HELPER_EXECUTABLE_TAG_H_

#include <string>

namespace pe_tag_helper {

// The tag text of the running executable, read with a PeTagHelper over
// kPeTagPrefix from the path GetModuleFileNameW gives in MAX_PATH units. A
// longer path comes back cut short and a failed call leaves it empty: the
// file then cannot be read and there is no tag. Returns GetTag's answer;
// *tag is unchanged when it is false. Reads the whole file on each call.
bool ReadExecutableTag(std::string* tag);

}  // namespace pe_tag_helper

#endif  // PE_TAG_HELPER_EXECUTABLE_TAG_H_
