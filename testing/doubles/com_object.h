#ifndef TESTING_DOUBLES_COM_OBJECT_H_
#define TESTING_DOUBLES_COM_OBJECT_H_

#include <windows.h>
#include <objbase.h>

#include <tuple>

namespace testing_util {

// The base of a test double's COM object that offers Interfaces, the first
// of which also stands for IUnknown: counts its references and deletes
// itself with the last. It is made with one reference, which its maker
// owns.
template <typename... Interfaces>
class ComObject : public Interfaces... {
 public:
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid,
                                           void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (IsEqualIID(riid, IID_IUnknown)) {
      *object = static_cast<First*>(this);
    } else {
      (Offer<Interfaces>(riid, object) || ...);
    }
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    return static_cast<ULONG>(::InterlockedIncrement(&refs_));
  }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG refs = ::InterlockedDecrement(&refs_);
    if (refs == 0) delete this;
    return static_cast<ULONG>(refs);
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;

 private:
  using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;

  template <typename Interface>
  bool Offer(REFIID riid, void** object) {
    if (!IsEqualIID(riid, __uuidof(Interface))) return false;
    *object = static_cast<Interface*>(this);
    return true;
  }

  LONG refs_ = 1;
};

// The class object of a test double's COM class: makes a new Object (one
// reference, counted by Object itself) for each CreateInstance. Meant to be
// static, so it lives as long as its module and counts no references.
template <typename Object>
class StaticClassFactory : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid,
                                           void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *object = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid,
                                           void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    Object* created = new Object();
    const HRESULT hr = created->QueryInterface(riid, object);
    created->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

}  // namespace testing_util

#endif  // TESTING_DOUBLES_COM_OBJECT_H_
