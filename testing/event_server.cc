/*
 * Runs a host-side Python event server under Wine and drives it only through files in the
 * directory dir_. Start converts paths with Wine's own functions, launches the script and waits
 * for a "ready" or "failed" file, and it can put the server's CA into the current user's ROOT
 * store. Stop takes that CA out again, writes "stop" and waits for "stopped". SetResponse stages
 * the next reply by renaming a file over "response", and Requests reads back the numbered request
 * files the server writes. The destructor calls Stop.
 */
#include "testing/event_server.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "base/files/file_util.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"

namespace testing_util {

namespace {

// Wine's own path conversions; the server is a host program that takes host
// paths.
using ToUnixFunction = char*(__cdecl*)(const wchar_t*);
using ToDosFunction = wchar_t*(__cdecl*)(const char*);

std::string ToUnixPath(const base::FilePath& path) {
  // Looked up at run time; when kernel32.dll does not export it, the empty result makes Start fail
  // with "no Wine path conversion".
  auto convert = reinterpret_cast<ToUnixFunction>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"),
                       "wine_get_unix_file_name")));
  if (!convert) return std::string();
  char* unix_path = convert(path.value().c_str());
  if (!unix_path) return std::string();
  std::string result = unix_path;
  ::HeapFree(::GetProcessHeap(), 0, unix_path);
  return result;
}

std::wstring ToDosPath(const char* unix_path) {
  auto convert = reinterpret_cast<ToDosFunction>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"),
                       "wine_get_dos_file_name")));
  if (!convert) return std::wstring();
  wchar_t* dos_path = convert(unix_path);
  if (!dos_path) return std::wstring();
  std::wstring result = dos_path;
  ::HeapFree(::GetProcessHeap(), 0, dos_path);
  return result;
}

std::string FromHex(const std::string& hex) {
  std::string bytes;
  // Two hex digits make one byte: "4142" gives "AB". An odd last digit is ignored.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// Takes a CA that Start trusted out of the ROOT store again.
void RemoveFromRoot(const std::string& der) {
  PCCERT_CONTEXT wanted = ::CertCreateCertificateContext(
      X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
      static_cast<DWORD>(der.size()));
  if (!wanted) return;
  HCERTSTORE root = ::CertOpenSystemStoreW(0, L"ROOT");
  if (root) {
    // CERT_FIND_EXISTING matches this exact certificate, not others of the same subject.
    PCCERT_CONTEXT found = ::CertFindCertificateInStore(
        root, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, wanted, nullptr);
    // Deleting frees the found context too.
    if (found && ::CertDeleteCertificateFromStore(found)) {
      ::CertControlStore(root, 0, CERT_STORE_CTRL_COMMIT, nullptr);
    }
    ::CertCloseStore(root, 0);
  }
  ::CertFreeCertificateContext(wanted);
}

}  // namespace

std::vector<std::string> RecordedRequest::HeaderValues(
    const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& header : headers) {
    // Names compare case-insensitively in ASCII, so "Content-Type" and "content-type" both match;
    // every match is returned in recorded order.
    if (base::ToLowerASCII(header.first) == base::ToLowerASCII(name)) {
      values.push_back(header.second);
    }
  }
  return values;
}

EventServer::~EventServer() { Stop(); }

bool EventServer::Start(const Options& options) {
  // The server script needs a host path to the directory, and CreateProcessW needs a Windows path
  // to the host's Python.
  const std::string directory = ToUnixPath(dir_.path());
  const std::wstring python = ToDosPath(STOVREL_PYTHON3);
  if (directory.empty() || python.empty()) {
    error_ = "no Wine path conversion";
    return false;
  }
  // Every path is quoted so that spaces in it survive; only the port number is not.
  std::wstring command = L"\"" + python + L"\" \"" +
                         base::UTF8ToWide(STOVREL_EVENT_SERVER_SCRIPT) +
                         L"\" \"" + base::UTF8ToWide(directory) +
                         L"\" --port " + std::to_wstring(options.port) +
                         L" --lifetime 150";
  if (options.old_tls_only) command += L" --max-tls 1.1";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  // Wine starts a host program without a Windows process handle; the server
  // is driven through files in its directory instead.
  if (!::CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &process)) {
    error_ = "cannot start the server: " + std::to_string(::GetLastError());
    return false;
  }
  if (process.hThread) ::CloseHandle(process.hThread);
  if (process.hProcess) ::CloseHandle(process.hProcess);

  const base::FilePath ready = dir_.path().Append(L"ready");
  const base::FilePath failed = dir_.path().Append(L"failed");
  // Either file ends the wait. After 30 s with neither, Start fails and nothing stops the server.
  if (!WaitFor([&] { return base::PathExists(ready) || base::PathExists(failed); },
               30000)) {
    error_ = "the server did not come up";
    return false;
  }
  // When both files exist, "ready" wins.
  running_ = base::PathExists(ready);
  if (!running_) {
    ReadFileToString(failed, &error_);
    return false;
  }

  if (options.trust_ca) {
    std::string der;
    if (!ReadFileToString(dir_.path().Append(L"ca.der"), &der)) {
      error_ = "no ca.der";
      return false;
    }
    HCERTSTORE root = ::CertOpenSystemStoreW(0, L"ROOT");
    if (!root) {
      error_ = "cannot open ROOT: " + std::to_string(::GetLastError());
      return false;
    }
    // Committed at once: WinHTTP's chain engine reads the store afresh from
    // the registry.
    const BOOL added = ::CertAddEncodedCertificateToStore(
        root, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
        static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING,
        nullptr);
    // Taken before CertControlStore and CertCloseStore can overwrite the last error.
    const DWORD add_error = ::GetLastError();
    if (added) ::CertControlStore(root, 0, CERT_STORE_CTRL_COMMIT, nullptr);
    ::CertCloseStore(root, 0);
    if (!added) {
      error_ = "cannot add the CA: " + std::to_string(add_error);
      return false;
    }
    // Set only after a successful add, so Stop removes only a CA this object added.
    trusted_ca_der_ = der;
  }
  return true;
}

void EventServer::Stop() {
  // This runs before the running_ check, so the CA is removed whatever state the server is in.
  if (!trusted_ca_der_.empty()) {
    RemoveFromRoot(trusted_ca_der_);
    trusted_ca_der_.clear();
  }
  if (!running_) return;
  // Cleared first, so a second Stop, such as the destructor's, writes no second "stop".
  running_ = false;
  // An empty "stop" file asks the server to end; a 10 s wait that never sees "stopped" is not
  // reported.
  WriteStringToFile(dir_.path().Append(L"stop"), "");
  const base::FilePath stopped = dir_.path().Append(L"stopped");
  // The port is free again once the server says it stopped.
  WaitFor([&] { return base::PathExists(stopped); }, 10000);
}

bool EventServer::SetResponse(const std::string& bytes) {
  // Written under another name and renamed over "response", so the server never reads a
  // half-written reply.
  const base::FilePath staged = dir_.path().Append(L"response.new");
  return WriteStringToFile(staged, bytes) &&
         ::MoveFileExW(staged.value().c_str(),
                       dir_.path().Append(L"response").value().c_str(),
                       MOVEFILE_REPLACE_EXISTING);
}

base::FilePath EventServer::RequestFile(int number) const {
  wchar_t name[32];
  // Zero-padded to four digits: number 7 gives "request_0007.json".
  swprintf(name, 32, L"request_%04d.json", number);
  return dir_.path().Append(name);
}

std::vector<RecordedRequest> EventServer::Requests() const {
  std::vector<RecordedRequest> requests;
  // Numbering starts at 1 and stops at the first missing or unparsable file, so a gap hides every
  // later request.
  for (int number = 1;; ++number) {
    std::string text;
    if (!ReadFileToString(RequestFile(number), &text)) break;
    // With exceptions turned off, bad JSON gives a discarded value instead of a throw.
    const auto record = nlohmann::json::parse(text, nullptr, false);
    if (record.is_discarded()) break;
    RecordedRequest request;
    request.method = record.value("method", "");
    request.path = record.value("path", "");
    // Headers are [name, value] pairs kept in order, duplicates included; the body arrives
    // hex-encoded in body_hex.
    for (const auto& header : record["headers"]) {
      request.headers.emplace_back(header[0].get<std::string>(),
                                   header[1].get<std::string>());
    }
    request.body = FromHex(record.value("body_hex", ""));
    requests.push_back(request);
  }
  return requests;
}

}  // namespace testing_util
