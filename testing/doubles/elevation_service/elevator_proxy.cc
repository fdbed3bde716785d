// The client side of the elevation service double, loaded into the caller.
//
// The double's object marshals itself by value into an instance of the
// class below, which holds a standard proxy of the service's channel. The
// reason is the proxy settings: Wine's standard proxies answer
// CoSetProxyBlanket with E_NOTIMPL, so a standard IElevator proxy would stop
// every call there. This object takes the settings (IClientSecurity), hands
// them to the service with each call, and forwards RunCommandLine. A service
// told to refuse the settings says so in its marshal data; the refusal then
// comes from here, as a real proxy's would.
#include <windows.h>
#include <objbase.h>

#include "base/win/scoped_com.h"
#include "elevator.h"
#include "elevator_double_ids.h"
#include "testing/doubles/com_object.h"

extern "C" HRESULT WINAPI PrxDllGetClassObject(REFCLSID rclsid, REFIID riid,
                                               void** object);

namespace {

class ElevatorClientProxy
    : public testing_util::ComObject<IElevator, IMarshal, IClientSecurity> {
 public:
  ElevatorClientProxy() = default;
  virtual ~ElevatorClientProxy() = default;

  // IElevator: only RunCommandLine reaches the service.
  HRESULT STDMETHODCALLTYPE GetServiceVersion(DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE IsCallerAllowed(DWORD, BOOL*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Ping() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RunCommandLine(const WCHAR* cmd_line,
                                           DWORD caller_proc_id,
                                           ULONG_PTR* proc_handle) override {
    if (!channel_) return E_UNEXPECTED;
    if (!proc_handle) return E_POINTER;
    unsigned __int64 handle = 0;
    const HRESULT hr =
        channel_->RunCommandLine(cmd_line, caller_proc_id, &blanket_, &handle);
    *proc_handle = static_cast<ULONG_PTR>(handle);
    return hr;
  }

  // IMarshal: only the unmarshalling side is used here.
  HRESULT STDMETHODCALLTYPE GetUnmarshalClass(REFIID, void*, DWORD, void*,
                                              DWORD, CLSID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetMarshalSizeMax(REFIID, void*, DWORD, void*,
                                              DWORD, DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE MarshalInterface(IStream*, REFIID, void*, DWORD,
                                             void*, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE UnmarshalInterface(IStream* stream, REFIID riid,
                                               void** object) override {
    if (channel_) return E_UNEXPECTED;
    ElevatorMarshalHeader header = {};
    HRESULT hr = ReadMarshalHeader(stream, &header);
    if (FAILED(hr)) return hr;
    blanket_hr_ = header.blanket_hr;
    hr = ::CoUnmarshalInterface(stream, IID_IElevatorChannel,
                                channel_.receive_void());
    if (FAILED(hr)) return hr;
    return QueryInterface(riid, object);
  }
  HRESULT STDMETHODCALLTYPE ReleaseMarshalData(IStream* stream) override {
    return ReleaseElevatorMarshalData(stream);
  }
  HRESULT STDMETHODCALLTYPE DisconnectObject(DWORD) override { return S_OK; }

  // IClientSecurity
  HRESULT STDMETHODCALLTYPE QueryBlanket(IUnknown*, DWORD* authn_service,
                                         DWORD* authz_service,
                                         OLECHAR** principal,
                                         DWORD* authn_level, DWORD* imp_level,
                                         void** auth_info,
                                         DWORD* capabilities) override {
    if (authn_service) *authn_service = blanket_.authn_service;
    if (authz_service) *authz_service = blanket_.authz_service;
    if (principal) *principal = nullptr;
    if (authn_level) *authn_level = blanket_.authn_level;
    if (imp_level) *imp_level = blanket_.imp_level;
    if (auth_info) *auth_info = nullptr;
    if (capabilities) *capabilities = blanket_.capabilities;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetBlanket(IUnknown*, DWORD authn_service,
                                       DWORD authz_service, OLECHAR* principal,
                                       DWORD authn_level, DWORD imp_level,
                                       void* auth_info,
                                       DWORD capabilities) override {
    if (FAILED(blanket_hr_)) return blanket_hr_;
    blanket_.set = 1;
    blanket_.authn_service = authn_service;
    blanket_.authz_service = authz_service;
    blanket_.principal = principal == nullptr                  ? 0
                         : principal == COLE_DEFAULT_PRINCIPAL ? 1
                                                               : 2;
    blanket_.authn_level = authn_level;
    blanket_.imp_level = imp_level;
    blanket_.has_auth_identity = auth_info != nullptr;
    blanket_.capabilities = capabilities;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CopyProxy(IUnknown*, IUnknown**) override {
    return E_NOTIMPL;
  }

 private:
  base::win::ScopedComPtr<IElevatorChannel> channel_;
  ElevatorBlanket blanket_ = {};
  HRESULT blanket_hr_ = S_OK;
};

testing_util::StaticClassFactory<ElevatorClientProxy> g_client_proxy_factory;

}  // namespace

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID rclsid, REFIID riid,
                                            void** object) {
  if (IsEqualCLSID(rclsid, kElevatorClientProxyClsid)) {
    return g_client_proxy_factory.QueryInterface(riid, object);
  }
  return PrxDllGetClassObject(rclsid, riid, object);
}

// Stays loaded: the test processes are short.
extern "C" HRESULT WINAPI DllCanUnloadNow() { return S_FALSE; }
