#ifndef BASE_WIN_SCOPED_COM_H_
#define BASE_WIN_SCOPED_COM_H_

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <utility>

#include "base/check.h"
#include "base/scoped_generic.h"
#include "base/win/system_library.h"

// Owners for COM: an interface pointer, a BSTR, a VARIANT, and a scope that
// enters a single-threaded apartment. Header-only, so only code that uses
// COM links ole32 and oleaut32.

namespace base {
namespace win {

// Holds one reference to an interface; Release()s it when it goes.
template <typename Interface>
class ScopedComPtr {
 public:
  ScopedComPtr() = default;
  ScopedComPtr(ScopedComPtr&& other) noexcept
      : pointer_(std::exchange(other.pointer_, nullptr)) {}
  ScopedComPtr& operator=(ScopedComPtr&& other) noexcept {
    reset(std::exchange(other.pointer_, nullptr));
    return *this;
  }
  ScopedComPtr(const ScopedComPtr&) = delete;
  ScopedComPtr& operator=(const ScopedComPtr&) = delete;
  ~ScopedComPtr() { reset(); }

  Interface* get() const { return pointer_; }
  Interface* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }

  // Takes over pointer's reference, then releases the one it held. Handed
  // the pointer it holds (QueryInterface of the same interface hands back
  // the same pointer), it holds that new reference. Handed it without a
  // reference of the caller's own, the release ends the object that the
  // owner keeps and would release again: that stops the process.
  void reset(Interface* pointer = nullptr) {
    Interface* old = std::exchange(pointer_, pointer);
    if (!old) return;
    const ULONG remaining = old->Release();
    CHECK(remaining != 0 || old != pointer);
  }

  // The slot for an API that hands out a new reference (CoCreateInstance,
  // QueryInterface, enumerators).
  Interface** receive() {
    reset();
    return &pointer_;
  }
  void** receive_void() { return reinterpret_cast<void**>(receive()); }

 private:
  Interface* pointer_ = nullptr;
};

struct BstrTraits {
  static BSTR InvalidValue() { return nullptr; }
  static bool IsValid(BSTR value) { return value != nullptr; }
  static void Free(BSTR value) { ::SysFreeString(value); }
};
// A BSTR from SysAllocString, or one handed out by a COM call.
using ScopedBstr = ScopedGeneric<BSTR, BstrTraits>;

// A VARIANT, initialised empty and cleared when it goes.
class ScopedVariant {
 public:
  ScopedVariant() { ::VariantInit(&value_); }
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;
  ~ScopedVariant() { ::VariantClear(&value_); }

  const VARIANT& get() const { return value_; }
  // The slot for an API that fills the VARIANT; clears it first.
  VARIANT* receive() {
    ::VariantClear(&value_);
    return &value_;
  }

 private:
  VARIANT value_;
};

// Enters a single-threaded apartment on this thread (CoInitialize), or the
// multithreaded one when asked, for the life of the scope. Leaves it again
// only when the entry succeeded (S_OK, or S_FALSE for a thread already in
// that apartment), so the calls stay balanced; a thread already in the
// other apartment gets RPC_E_CHANGED_MODE and is left as it is. Without
// ole32 in the system folder the entry fails with that load's error.
class ScopedCOMInitializer {
 public:
  enum SelectMTA { kMTA };

  ScopedCOMInitializer() : ScopedCOMInitializer(COINIT_APARTMENTTHREADED) {}
  explicit ScopedCOMInitializer(SelectMTA)
      : ScopedCOMInitializer(COINIT_MULTITHREADED) {}
  ScopedCOMInitializer(const ScopedCOMInitializer&) = delete;
  ScopedCOMInitializer& operator=(const ScopedCOMInitializer&) = delete;
  ~ScopedCOMInitializer() {
    if (SUCCEEDED(hr_)) ::CoUninitialize();
  }

  HRESULT hr() const { return hr_; }
  bool Succeeded() const { return SUCCEEDED(hr_); }

 private:
  // CoInitialize is CoInitializeEx with the single-threaded apartment.
  explicit ScopedCOMInitializer(COINIT model)
      : hr_(LoadSystemLibrary(L"ole32.dll")
                ? ::CoInitializeEx(nullptr, model)
                : HRESULT_FROM_WIN32(::GetLastError())) {}

  const HRESULT hr_;
};

}  // namespace win
}  // namespace base

#endif  // BASE_WIN_SCOPED_COM_H_
