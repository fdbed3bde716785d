#include "process_support/crash_annotation.h"

#include <cstdio>

namespace process_support {

void CrashAnnotationBuffer::AppendLocked(const char* key, const char* value) {
  if (used_ >= capacity_) return;
  const int written =
      std::snprintf(text_ + used_, capacity_ - used_, "%s:%s#", key, value);
  // The full length counts also when the record was cut, so a cut record
  // fills the buffer for good.
  if (written > 0) used_ += static_cast<size_t>(written);
}

void CrashAnnotationBuffer::Append(const char* key, const char* value) {
  if (!key || !value) return;
  base::AutoLock hold(lock_);
  AppendLocked(key, value);
}

void CrashAnnotationBuffer::SetReason(const char* reason) {
  if (!reason) return;
  base::AutoLock hold(lock_);
  AppendLocked("crash_reason", reason);
  reason_set_ = true;
}

void CrashAnnotationBuffer::SetDetail(const char* detail) {
  if (!detail) return;
  base::AutoLock hold(lock_);
  AppendLocked("crash_detail", detail);
  detail_set_ = true;
}

CrashAnnotationBuffer& GetCrashAnnotationBuffer() {
  static CrashAnnotationBuffer buffer;
  return buffer;
}

void AppendCrashAnnotation(const char* key, const char* value) {
  if (!key || !value) return;
  GetCrashAnnotationBuffer().Append(key, value);
}

void SetCrashReason(const char* reason) {
  if (!reason) return;
  GetCrashAnnotationBuffer().SetReason(reason);
}

void SetCrashDetail(const char* detail) {
  if (!detail) return;
  GetCrashAnnotationBuffer().SetDetail(detail);
}

}  // namespace process_support
