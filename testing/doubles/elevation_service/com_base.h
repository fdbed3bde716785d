// Stands for com_base.idl in the code widl generates.
#include <unknwn.h>

#ifndef __cplusplus
// rpcrt4 exports these; the C view of unknwn.h does not declare them, and
// the generated proxy table points at them.
HRESULT STDMETHODCALLTYPE IUnknown_QueryInterface_Proxy(IUnknown* This,
                                                        REFIID riid,
                                                        void** object);
ULONG STDMETHODCALLTYPE IUnknown_AddRef_Proxy(IUnknown* This);
ULONG STDMETHODCALLTYPE IUnknown_Release_Proxy(IUnknown* This);
#endif
