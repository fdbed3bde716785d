#ifndef BASE_WIN_SCOPED_CERT_H_
#define BASE_WIN_SCOPED_CERT_H_

#include <windows.h>
#include <wincrypt.h>

#include "base/scoped_generic.h"

// Owners of crypt32's certificate objects. Users link crypt32. Each object
// carries a reference count (CertDuplicateCertificateContext,
// CertDuplicateCertificateChain and CertDuplicateStore hand back the same
// pointer with one more reference), so an owner may be reset to another
// reference to what it holds. Unlike ScopedComPtr, these owners cannot see a
// reset to what they hold without such a reference: the free calls tell
// nothing of the count (CertFreeCertificateContext always answers TRUE,
// CertFreeCertificateChain returns nothing, and CertCloseStore's check flag
// speaks of the contexts still in use, not of the store's own references),
// so that reset frees the object and the owner frees it again later. Reset
// an owner to what it holds only through the duplicate call.

namespace base {
namespace win {

struct CertContextTraits {
  static constexpr bool kReferenceCounted = true;
  static PCCERT_CONTEXT InvalidValue() { return nullptr; }
  static bool IsValid(PCCERT_CONTEXT cert) { return cert != nullptr; }
  static void Free(PCCERT_CONTEXT cert) { ::CertFreeCertificateContext(cert); }
};
using ScopedCertContext = ScopedGeneric<PCCERT_CONTEXT, CertContextTraits>;

struct CertChainTraits {
  static constexpr bool kReferenceCounted = true;
  static PCCERT_CHAIN_CONTEXT InvalidValue() { return nullptr; }
  static bool IsValid(PCCERT_CHAIN_CONTEXT chain) { return chain != nullptr; }
  static void Free(PCCERT_CHAIN_CONTEXT chain) {
    ::CertFreeCertificateChain(chain);
  }
};
using ScopedCertChain = ScopedGeneric<PCCERT_CHAIN_CONTEXT, CertChainTraits>;

struct CertStoreTraits {
  static constexpr bool kReferenceCounted = true;
  static HCERTSTORE InvalidValue() { return nullptr; }
  static bool IsValid(HCERTSTORE store) { return store != nullptr; }
  static void Free(HCERTSTORE store) { ::CertCloseStore(store, 0); }
};
using ScopedCertStore = ScopedGeneric<HCERTSTORE, CertStoreTraits>;

}  // namespace win
}  // namespace base

#endif  // BASE_WIN_SCOPED_CERT_H_
