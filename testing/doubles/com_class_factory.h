#ifndef TESTING_DOUBLES_COM_CLASS_FACTORY_H_
#define TESTING_DOUBLES_COM_CLASS_FACTORY_H_

#include <windows.h>
#include <objbase.h>

namespace testing_util {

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

#endif  // TESTING_DOUBLES_COM_CLASS_FACTORY_H_
