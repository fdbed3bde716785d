#ifndef TESTING_HELPERS_COM_TEST_UTIL_H_
#define TESTING_HELPERS_COM_TEST_UTIL_H_

#include <objbase.h>

#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "base/win/scoped_com.h"
#include "base/win/system_library.h"

namespace device_identity {

enum class Apartment { kNone, kSingleThreaded, kMultithreaded };

// Runs body on a new thread that first enters the given apartment (and
// leaves it afterwards), and waits for it.
inline void RunOnThread(Apartment apartment,
                        const std::function<void()>& body) {
  std::thread thread([&] {
    std::optional<base::win::ScopedCOMInitializer> com;
    if (apartment == Apartment::kSingleThreaded)
      com.emplace();
    else if (apartment == Apartment::kMultithreaded)
      com.emplace(base::win::ScopedCOMInitializer::kMTA);
    body();
  });
  thread.join();
}

// Records the COM initialisations and releases made on the thread that
// registers it, through COM's own initialisation hook.
class CoInitializeSpy : public IInitializeSpy {
 public:
  // Loads COM first: a program may delay-load it (cmake/delay_load.cmake).
  CoInitializeSpy() {
    registered_ = base::win::LoadSystemLibrary(L"ole32.dll") &&
                  SUCCEEDED(::CoRegisterInitializeSpy(this, &cookie_));
  }
  ~CoInitializeSpy() {
    if (registered_) ::CoRevokeInitializeSpy(cookie_);
  }
  CoInitializeSpy(const CoInitializeSpy&) = delete;
  CoInitializeSpy& operator=(const CoInitializeSpy&) = delete;

  bool registered() const { return registered_; }
  const std::vector<HRESULT>& init_results() const { return init_results_; }
  int uninit_calls() const { return uninit_calls_; }

  // IUnknown; lives on the stack, so no reference counting.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IInitializeSpy) {
      *out = static_cast<IInitializeSpy*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  // IInitializeSpy
  HRESULT STDMETHODCALLTYPE PreInitialize(DWORD, DWORD) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostInitialize(HRESULT hr, DWORD, DWORD) override {
    init_results_.push_back(hr);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE PreUninitialize(DWORD) override {
    ++uninit_calls_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostUninitialize(DWORD) override { return S_OK; }

 private:
  bool registered_ = false;
  ULARGE_INTEGER cookie_ = {};
  std::vector<HRESULT> init_results_;
  int uninit_calls_ = 0;
};

}  // namespace device_identity

#endif  // TESTING_HELPERS_COM_TEST_UTIL_H_
