#ifndef PROCESS_SUPPORT_OOM_H_
#define PROCESS_SUPPORT_OOM_H_

#include <cstddef>

namespace process_support {

// The out-of-memory exception that ends a process whose allocation failed.
constexpr unsigned long kOomExceptionCode = 0xE0000008;

// The largest single request the allocator serves; larger ones are refused
// as excessive before any memory is asked for.
constexpr size_t kMaxAllocationSize = size_t{1} << 31;

}  // namespace process_support

namespace partition_alloc {

struct PartitionRoot {
  // The allocator could not obtain memory for a request of size bytes.
  [[noreturn]] static void OutOfMemory(size_t size);
};

namespace internal {

[[noreturn]] void PartitionExcessiveAllocationSize(size_t size);
// The allocator's out-of-memory crash.
[[noreturn]] void OnNoMemory(size_t size);
// Records the size and raises kOomExceptionCode, non-continuable.
[[noreturn]] void OnNoMemoryInternal(size_t size);

}  // namespace internal
}  // namespace partition_alloc

#endif  // PROCESS_SUPPORT_OOM_H_
