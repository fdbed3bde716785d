#ifndef BASE_SCOPED_GENERIC_H_
#define BASE_SCOPED_GENERIC_H_

#include <utility>

#include "base/check.h"

namespace base {

// Owns one value of a C-style resource (a handle, a pointer from a C API)
// and frees it when the owner goes. Traits supplies:
//   static T InvalidValue();        the value that owns nothing
//   static bool IsValid(T value);   whether value is owned (may be wider
//                                   than != InvalidValue(), e.g. for
//                                   handles where both null and -1 mean none)
//   static void Free(T value);      releases a valid value
// and, for a value that carries a reference count (Free releases one
// reference, and duplicating the value hands back the same value with one
// more):
//   static constexpr bool kReferenceCounted = true;
// Move-only.
template <typename T, typename Traits>
class ScopedGeneric {
 public:
  using element_type = T;

  ScopedGeneric() = default;
  explicit ScopedGeneric(T value) : value_(value) {}
  ScopedGeneric(ScopedGeneric&& other) noexcept : value_(other.release()) {}
  ScopedGeneric& operator=(ScopedGeneric&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ScopedGeneric(const ScopedGeneric&) = delete;
  ScopedGeneric& operator=(const ScopedGeneric&) = delete;
  ~ScopedGeneric() { reset(); }

  // Frees what is owned, then owns value. Handed the value it owns, an owner
  // of a reference-counted value is handed one more reference: it keeps
  // that one and releases its old one. For any other value that stops the
  // process: freeing it and keeping it would free later whatever reuses
  // that value.
  void reset(T value = Traits::InvalidValue()) {
    if constexpr (!kReferenceCounted)
      CHECK(!Traits::IsValid(value_) || value != value_);
    const T old = std::exchange(value_, value);
    if (Traits::IsValid(old)) Traits::Free(old);
  }
  // Gives up ownership without freeing.
  [[nodiscard]] T release() {
    return std::exchange(value_, Traits::InvalidValue());
  }

  T get() const { return value_; }
  bool is_valid() const { return Traits::IsValid(value_); }
  explicit operator bool() const { return is_valid(); }

  // For an API that returns the resource through an out-parameter: frees
  // what is owned and hands out the slot to fill.
  T* receive() {
    reset();
    return &value_;
  }

 private:
  // Traits that say nothing own a value without a reference count.
  static constexpr bool kReferenceCounted = requires {
    requires Traits::kReferenceCounted;
  };

  T value_ = Traits::InvalidValue();
};

}  // namespace base

#endif  // BASE_SCOPED_GENERIC_H_
