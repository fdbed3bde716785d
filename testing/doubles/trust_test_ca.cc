// Makes the test prefix trust the event server's CA: puts the DER
// certificate named on the command line into the current user's ROOT store,
// after taking out every earlier CA of the same subject. Run by the build
// once per prefix and CA (see testing/CMakeLists.txt).
//
// The CA is trusted for good rather than only while a server runs: Wine's
// certificate checks read the ROOT store once per process, at the first
// check, so a CA added later is never seen by that process.
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <vector>

#include "base/win/scoped_cert.h"
#include "testing/helpers/test_util.h"

namespace {

bool ReadFileBytes(const wchar_t* path, std::vector<BYTE>* bytes) {
  const base::win::ScopedHandle file(::CreateFileW(
      path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file.is_valid()) return false;
  BYTE buffer[4096];
  DWORD read = 0;
  bool ok = true;
  while (
      (ok = ::ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr)) &&
      read > 0) {
    bytes->insert(bytes->end(), buffer, buffer + read);
  }
  return ok && !bytes->empty();
}

int Fail(const char* what) {
  std::fprintf(stderr, "trust_test_ca: %s failed: %lu\n", what,
               ::GetLastError());
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: trust_test_ca <ca.der>\n");
    return 2;
  }
  std::vector<BYTE> der;
  if (!ReadFileBytes(argv[1], &der)) return Fail("reading the certificate");
  const base::win::ScopedCertContext ca(::CertCreateCertificateContext(
      X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size())));
  if (!ca) return Fail("CertCreateCertificateContext");
  const base::win::ScopedCertStore root(::CertOpenSystemStoreW(0, L"ROOT"));
  if (!root) return Fail("CertOpenSystemStoreW");
  // Earlier CAs of this subject: their keys are gone with their builds.
  for (;;) {
    PCCERT_CONTEXT earlier = ::CertFindCertificateInStore(
        root.get(), X509_ASN_ENCODING, 0, CERT_FIND_SUBJECT_NAME,
        &ca.get()->pCertInfo->Subject, nullptr);
    // Deleting frees the context too.
    if (!earlier || !::CertDeleteCertificateFromStore(earlier)) break;
  }
  if (!::CertAddCertificateContextToStore(
          root.get(), ca.get(), CERT_STORE_ADD_REPLACE_EXISTING, nullptr)) {
    return Fail("CertAddCertificateContextToStore");
  }
  if (!::CertControlStore(root.get(), 0, CERT_STORE_CTRL_COMMIT, nullptr))
    return Fail("CertControlStore");
  return 0;
}
