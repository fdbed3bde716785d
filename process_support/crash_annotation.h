#ifndef PROCESS_SUPPORT_CRASH_ANNOTATION_H_
#define PROCESS_SUPPORT_CRASH_ANNOTATION_H_

#include <cstddef>

#include "base/synchronization/lock.h"

namespace process_support {

constexpr size_t kCrashAnnotationBufferSize = 16000;

// Notes for whoever examines a dying process: "key:value#" records one after
// the other in a fixed buffer that always ends with a NUL. Recording never
// allocates. A record that does not fit is cut to the room left less one
// byte; after that nothing more is stored, though the flags are still set.
class CrashAnnotationBuffer {
 public:
  constexpr CrashAnnotationBuffer() = default;

  void Append(const char* key, const char* value);
  void SetReason(const char* reason);
  void SetDetail(const char* detail);

  const char* text() const { return text_; }
  size_t used() const { return used_; }
  bool reason_set() const { return reason_set_; }
  bool detail_set() const { return detail_set_; }

 private:
  void AppendLocked(const char* key, const char* value);

  base::Lock lock_;
  char text_[kCrashAnnotationBufferSize] = {};
  size_t used_ = 0;
  size_t capacity_ = kCrashAnnotationBufferSize;
  bool reason_set_ = false;
  bool detail_set_ = false;
};

// The process's buffer, created on first use.
CrashAnnotationBuffer& GetCrashAnnotationBuffer();

void AppendCrashAnnotation(const char* key, const char* value);
void SetCrashReason(const char* reason);
void SetCrashDetail(const char* detail);

}  // namespace process_support

#endif  // PROCESS_SUPPORT_CRASH_ANNOTATION_H_
