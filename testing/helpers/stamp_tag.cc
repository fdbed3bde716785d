// For the demo and the benchmark: stamps a copy of a program with a tag, the
// same way the tests do (tag_stamper), so the tag's layout is written once.
// Usage: stamp_tag.exe FROM TO TAG_FILE   (TAG_FILE holds the tag's JSON
// text, UTF-8)
#include <cstdio>
#include <string>

#include "base/files/file_path.h"
#include "testing/helpers/tag_stamper.h"
#include "testing/helpers/test_util.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: stamp_tag FROM TO TAG_FILE\n");
    return 2;
  }
  std::string text;
  if (!testing_util::ReadFileToString(base::FilePath(argv[3]), &text)) {
    std::fprintf(stderr, "cannot read %ls\n", argv[3]);
    return 1;
  }
  if (!testing_util::CopyAndStampTag(base::FilePath(argv[1]),
                                     base::FilePath(argv[2]), text)) {
    std::fprintf(stderr, "cannot stamp %ls\n", argv[2]);
    return 1;
  }
  return 0;
}
