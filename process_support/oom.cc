#include "process_support/oom.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "base/win/fatal_exception.h"
#include "process_support/crash_annotation.h"

namespace partition_alloc {
namespace internal {

// The size of the request that brought the process down, for whoever
// examines the dying process's memory. Nothing in the programs reads it;
// external linkage keeps the store from being optimised away.
size_t g_oom_size = 0;

void OnNoMemoryInternal(size_t size) {
  g_oom_size = size;
  char text[32];  // no allocation on the way down
  std::snprintf(text, sizeof(text), "%zu", size);
  process_support::AppendCrashAnnotation("crash_requesting_size", text);
  const ULONG_PTR parameter = size;
  base::win::RaiseFatalException(process_support::kOomExceptionCode, 1,
                                 &parameter);
}

void OnNoMemory(size_t size) {
  // No out-of-memory callback is registered in these programs.
  OnNoMemoryInternal(size);
}

void PartitionExcessiveAllocationSize(size_t size) {
  process_support::SetCrashReason("pa_oom");
  process_support::SetCrashDetail("pa_excessive_allocation_size");
  OnNoMemory(size);
}

}  // namespace internal

void PartitionRoot::OutOfMemory(size_t size) {
  process_support::SetCrashReason("pa_oom");
  process_support::SetCrashDetail("pa_normal_oom");
  internal::OnNoMemory(size);
}

}  // namespace partition_alloc

// Every throwing C++ allocation goes through the out-of-memory path above
// instead of throwing std::bad_alloc. The nothrow forms answer null, as C++
// requires, so that a caller that can do without the memory (a reader of a
// very large file) goes on.
namespace {

// Null when the request is too large for the allocator or cannot be served.
void* TryAllocate(size_t size) {
  if (size > process_support::kMaxAllocationSize) return nullptr;
  return std::malloc(size ? size : 1);
}

void* Allocate(size_t size) {
  if (size > process_support::kMaxAllocationSize)
    partition_alloc::internal::PartitionExcessiveAllocationSize(size);
  void* p = TryAllocate(size);
  if (!p) partition_alloc::PartitionRoot::OutOfMemory(size);
  return p;
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return TryAllocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return TryAllocate(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
