// Breaks, or keeps, an invariant that CHECK guards, as its argument names,
// so that a test can watch how the process ends:
//   check             a CHECK of a false condition
//   handle_self_reset a handle owner reset to the handle it owns
//   com_self_reset    an interface owner reset to the pointer it holds, with
//                     no reference of the caller's own
//   kept              every reset that is no error, among them an
//                     interface owner reset to another reference of what it
//                     holds, then exit code 0
#include <windows.h>
#include <objbase.h>

#include <cstring>
#include <utility>

#include "base/check.h"
#include "base/win/scoped_com.h"
#include "base/win/scoped_handle.h"

namespace {

HANDLE NewEvent() { return ::CreateEventW(nullptr, TRUE, FALSE, nullptr); }

base::win::ScopedComPtr<IStream> NewStream() {
  base::win::ScopedComPtr<IStream> stream;
  ::CreateStreamOnHGlobal(nullptr, TRUE, stream.receive());
  return stream;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const char* mode = argv[1];
  if (std::strcmp(mode, "check") == 0) {
    const int answer = argc * 21;
    CHECK(answer == 41);
  } else if (std::strcmp(mode, "handle_self_reset") == 0) {
    base::win::ScopedHandle event(NewEvent());
    event.reset(event.get());
  } else if (std::strcmp(mode, "com_self_reset") == 0) {
    base::win::ScopedComPtr<IStream> stream = NewStream();
    if (!stream) return 3;
    stream.reset(stream.get());
  } else if (std::strcmp(mode, "kept") == 0) {
    CHECK(argc == 2);
    base::win::ScopedHandle event;
    event.reset();
    event.reset(INVALID_HANDLE_VALUE);
    event.reset(INVALID_HANDLE_VALUE);
    event.reset(NewEvent());
    event.reset(NewEvent());
    base::win::ScopedHandle& same = event;
    event = std::move(same);  // releases, then owns the same value again
    if (!event.is_valid()) return 3;
    base::win::ScopedComPtr<IStream> stream;
    stream.reset();
    stream = NewStream();
    stream = NewStream();
    if (!stream) return 3;
    IStream* again = nullptr;
    if (FAILED(stream->QueryInterface(IID_IStream,
                                      reinterpret_cast<void**>(&again))))
      return 3;
    stream.reset(again);
    return 0;
  }
  return 1;  // came back from what should have ended the process
}
