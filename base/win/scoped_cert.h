#ifndef BASE_WIN_SCOPED_CERT_H_
#define BASE_WIN_SCOPED_CERT_H_

#include <windows.h>
#include <wincrypt.h>

#include "base/scoped_generic.h"

// Owners of crypt32's certificate objects. Users link crypt32.

namespace base {
namespace win {

struct CertContextTraits {
  static PCCERT_CONTEXT InvalidValue() { return nullptr; }
  static bool IsValid(PCCERT_CONTEXT cert) { return cert != nullptr; }
  static void Free(PCCERT_CONTEXT cert) { ::CertFreeCertificateContext(cert); }
};
using ScopedCertContext = ScopedGeneric<PCCERT_CONTEXT, CertContextTraits>;

struct CertChainTraits {
  static PCCERT_CHAIN_CONTEXT InvalidValue() { return nullptr; }
  static bool IsValid(PCCERT_CHAIN_CONTEXT chain) { return chain != nullptr; }
  static void Free(PCCERT_CHAIN_CONTEXT chain) {
    ::CertFreeCertificateChain(chain);
  }
};
using ScopedCertChain = ScopedGeneric<PCCERT_CHAIN_CONTEXT, CertChainTraits>;

struct CertStoreTraits {
  static HCERTSTORE InvalidValue() { return nullptr; }
  static bool IsValid(HCERTSTORE store) { return store != nullptr; }
  static void Free(HCERTSTORE store) { ::CertCloseStore(store, 0); }
};
using ScopedCertStore = ScopedGeneric<HCERTSTORE, CertStoreTraits>;

}  // namespace win
}  // namespace base

#endif  // BASE_WIN_SCOPED_CERT_H_
