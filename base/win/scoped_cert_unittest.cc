#include "base/win/scoped_cert.h"

#include <gtest/gtest.h>

namespace base {
namespace win {
namespace {

// Each certificate object hands out another reference to itself through
// its duplicate call: the same pointer, one more reference. Reset to it, an
// owner keeps that reference and releases its old one. A context holds its
// store while anyone references it, so once every owner but the store's has
// gone, closing the store with the check finds nothing still referenced:
// each owner held exactly one reference at the end.
TEST(ScopedCertTest, ResetToAnotherReferenceOfWhatItHolds) {
  // Any certificate: one of the trusted roots, copied into a store of the
  // test's own.
  const ScopedCertStore roots(::CertOpenSystemStoreW(0, L"ROOT"));
  ASSERT_TRUE(roots.is_valid()) << ::GetLastError();
  const ScopedCertContext root(
      ::CertEnumCertificatesInStore(roots.get(), nullptr));
  ASSERT_TRUE(root.is_valid()) << ::GetLastError();
  const HCERTSTORE memory =
      ::CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
  ASSERT_NE(memory, nullptr) << ::GetLastError();
  ScopedCertStore store(memory);
  {
    ScopedCertContext cert;
    ASSERT_TRUE(::CertAddCertificateContextToStore(
        memory, root.get(), CERT_STORE_ADD_ALWAYS, cert.receive()))
        << ::GetLastError();
    const PCCERT_CONTEXT cert_object = cert.get();
    cert.reset(::CertDuplicateCertificateContext(cert.get()));
    EXPECT_EQ(cert.get(), cert_object);
    EXPECT_TRUE(::CertCompareCertificate(
        X509_ASN_ENCODING, cert.get()->pCertInfo, root.get()->pCertInfo));

    CERT_CHAIN_PARA para = {};
    para.cbSize = sizeof(para);
    ScopedCertChain chain;
    ASSERT_TRUE(::CertGetCertificateChain(nullptr, cert.get(), nullptr, nullptr,
                                          &para, 0, nullptr, chain.receive()))
        << ::GetLastError();
    const PCCERT_CHAIN_CONTEXT chain_object = chain.get();
    chain.reset(::CertDuplicateCertificateChain(chain.get()));
    EXPECT_EQ(chain.get(), chain_object);
    ASSERT_GE(chain.get()->cChain, 1u);
    EXPECT_EQ(chain.get()->rgpChain[0]->rgpElement[0]->pCertContext,
              cert_object);

    store.reset(::CertDuplicateStore(store.get()));
    EXPECT_EQ(store.get(), memory);
  }
  EXPECT_TRUE(::CertCloseStore(store.release(), CERT_CLOSE_STORE_CHECK_FLAG))
      << std::hex << ::GetLastError();
}

}  // namespace
}  // namespace win
}  // namespace base
