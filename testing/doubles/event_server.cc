/*
 * Drives the host-side HTTPS event server entirely through files in a temporary directory. Start
 * launches the Python script with that directory's Unix path and waits for "ready" or "failed".
 * SetResponse and SetRawResponse place answer files there, and Requests reads the numbered JSON
 * records the server writes. Stop writes "stop" and waits for "stopped". running_ links Start,
 * Stop and the destructor, which calls Stop. PrepareCertificateChecks stands apart and only builds
 * the test CA's chain in this process.
 */
#include "testing/doubles/event_server.h"

#include <cstdio>
#include <memory>

#include <nlohmann/json.hpp>

#include "base/files/file_util.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/scoped_cert.h"
#include "base/win/scoped_handle.h"

namespace testing_util {

namespace {

// Turns each pair of hex digits into one byte, for example "0aff" into bytes 10 and 255. A
// trailing odd digit is dropped, and std::stoi throws on a pair that is not hex.
std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(
        static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

}  // namespace

std::vector<std::string> RecordedRequest::HeaderValues(
    const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& header : headers) {
    // Both names are lowercased before comparing, and repeated headers each add a value in
    // received order.
    if (base::ToLowerASCII(header.first) == base::ToLowerASCII(name)) {
      values.push_back(header.second);
    }
  }
  return values;
}

bool EventServer::PrepareCertificateChecks(std::string* error) {
  std::string der;
  const base::FilePath ca(
      DosPathOf(std::string(STOVREL_TEST_CA_DIR) + "/ca.der"));
  // DosPathOf gives an empty path when Wine cannot convert the build's CA directory.
  if (ca.empty() || !ReadFileToString(ca, &der)) {
    *error = "cannot read the test CA";
    return false;
  }
  const base::win::ScopedCertContext cert(::CertCreateCertificateContext(
      X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
      static_cast<DWORD>(der.size())));
  if (!cert) {
    *error = "CertCreateCertificateContext failed: " +
             std::to_string(::GetLastError());
    return false;
  }
  CERT_CHAIN_PARA parameters = {};
  parameters.cbSize = sizeof(parameters);
  base::win::ScopedCertChain chain;
  // Uses the default chain engine and no extra store, so the CA is trusted only through the
  // prefix's own stores.
  if (!::CertGetCertificateChain(nullptr, cert.get(), nullptr, nullptr,
                                 &parameters, 0, nullptr, chain.receive())) {
    *error =
        "CertGetCertificateChain failed: " + std::to_string(::GetLastError());
    return false;
  }
  const DWORD status = chain.get()->TrustStatus.dwErrorStatus;
  // Any error bit, an untrusted root among them, counts as a failure.
  if (status != CERT_TRUST_NO_ERROR) {
    *error = "the test CA is not trusted: status " + std::to_string(status);
    return false;
  }
  return true;
}

// Any error from Stop is lost here.
EventServer::~EventServer() { Stop(); }

bool EventServer::Start(const Options& options) {
  // The server is a host program that takes host paths.
  const std::string directory = UnixPathOf(dir_.path());
  const std::wstring python = DosPathOf(STOVREL_PYTHON3);
  // UnixPathOf and DosPathOf answer empty when conversion fails.
  if (directory.empty() || python.empty()) {
    error_ = "no Wine path conversion";
    return false;
  }
  // For port 443 this reads: "python" "script" "dir" --port 443 --lifetime 150.
  std::wstring command = L"\"" + python + L"\" \"" +
                         base::UTF8ToWide(STOVREL_EVENT_SERVER_SCRIPT) +
                         L"\" \"" + base::UTF8ToWide(directory) +
                         L"\" --port " + std::to_wstring(options.port) +
                         L" --lifetime 150";
  // Without it the server makes a CA of its own, which nobody trusts.
  if (options.trust_ca)
    command += L" --certs \"" + base::UTF8ToWide(STOVREL_TEST_CA_DIR) + L"\"";
  if (options.old_tls_only) command += L" --max-tls 1.1";
  // Driven through files in its directory.
  if (!StartHostProgram(command, &error_)) return false;

  const base::FilePath ready = dir_.path().Append(L"ready");
  const base::FilePath failed = dir_.path().Append(L"failed");
  // Waits up to 30000 ms for either file; the server writes its error text into "failed".
  if (!WaitFor(
          [&] { return base::PathExists(ready) || base::PathExists(failed); },
          30000)) {
    error_ = "the server did not come up";
    return false;
  }
  // If both files exist, "ready" wins.
  running_ = base::PathExists(ready);
  if (!running_) {
    ReadFileToString(failed, &error_);
    return false;
  }

  return true;
}

bool EventServer::Stop() {
  if (!running_) return true;
  // Cleared before asking, so a failed Stop is not retried by the destructor.
  running_ = false;
  if (!WriteStringToFile(dir_.path().Append(L"stop"), "")) {
    error_ = "cannot tell the server to stop: error " +
             std::to_string(::GetLastError());
    return false;
  }
  const base::FilePath stopped = dir_.path().Append(L"stopped");
  // The port is free again once the server says it stopped.
  if (!WaitFor([&] { return base::PathExists(stopped); }, 10000)) {
    error_ = "the server did not say it had stopped within 10 s";
    return false;
  }
  return true;
}

bool EventServer::SetResponse(const std::string& bytes) {
  return PutFile(L"response", bytes);
}

bool EventServer::SetRawResponse(const std::string& bytes) {
  return PutFile(L"raw_response", bytes);
}

// Staged and moved into place, so the server never reads half a file.
bool EventServer::PutFile(const wchar_t* name, const std::string& bytes) {
  // Both answer kinds share this staged name; MOVEFILE_REPLACE_EXISTING overwrites the previous
  // answer of that kind.
  const base::FilePath staged = dir_.path().Append(L"staged.new");
  return WriteStringToFile(staged, bytes) &&
         ::MoveFileExW(staged.value().c_str(),
                       dir_.path().Append(name).value().c_str(),
                       MOVEFILE_REPLACE_EXISTING);
}

base::FilePath EventServer::RequestFile(int number) const {
  wchar_t name[32];
  // Number 7 gives request_0007.json.
  swprintf(name, 32, L"request_%04d.json", number);
  return dir_.path().Append(name);
}

std::vector<RecordedRequest> EventServer::Requests() const {
  std::vector<RecordedRequest> requests;
  // Reading stops at the first number with no file or no valid JSON, so later records past a gap
  // are not returned.
  for (int number = 1;; ++number) {
    std::string text;
    if (!ReadFileToString(RequestFile(number), &text)) break;
    // With exceptions off, bad JSON gives a discarded value instead of throwing.
    const auto record = nlohmann::json::parse(text, nullptr, false);
    if (record.is_discarded()) break;
    RecordedRequest request;
    request.method = record.value("method", "");
    request.path = record.value("path", "");
    request.received_ms = record.value("received_ms", int64_t{0});
    // Each header is a two-element array [name, value]; get<std::string> throws if either element
    // is not a string.
    for (const auto& header : record["headers"]) {
      request.headers.emplace_back(header[0].get<std::string>(),
                                   header[1].get<std::string>());
    }
    // The body is stored hex-encoded in the record so that any bytes survive JSON.
    request.body = FromHex(record.value("body_hex", ""));
    requests.push_back(request);
  }
  return requests;
}

}  // namespace testing_util
