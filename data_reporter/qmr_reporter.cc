#include "data_reporter/qmr_reporter.h"

#include <windows.h>
#include <strsafe.h>
#include <winhttp.h>

#include <vector>

#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"
#include "base/system/sys_info.h"
#include "base/win/scoped_winhttp_handle.h"
#include "base/win/system_library.h"

namespace data_reporter {

const char kQmrReporterVersion[] = "1.0.0";

std::string DumpCompactJson(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}

namespace {

// The failure text of a WinHTTP call, with the error it left behind.
std::string FailureText(const char* format) {
  const int error = static_cast<int>(::GetLastError());
  char text[128] = {};
  ::StringCchPrintfA(text, ARRAYSIZE(text), format, error);
  return text;
}

// The service marks a refused request with "e": followed by anything but 0.
bool CarriesFailureMark(const std::string& response) {
  static const char kMark[] = "\"e\":";
  const size_t at = response.find(kMark);
  if (at == std::string::npos) return false;
  const size_t next = at + sizeof(kMark) - 1;
  return next < response.size() && response[next] != '0';
}

}  // namespace

QmrReporter::QmrReporter(const std::string& host)
    : host(base::ASCIIToWide(host)) {}

QmrReporter::~QmrReporter() = default;

void QmrReporter::SetHeader(const std::string& app_channel, int32_t app_id,
                            const std::string& app_name,
                            const std::string& app_version) {
  header["app_channel"] = app_channel;
  header["app_id"] = app_id;
  header["app_name"] = app_name;
  header["app_version"] = app_version;
  header["os_version"] = base::SysInfo::OperatingSystemVersion();
  header["os_name"] = "windows";
}

void QmrReporter::SetCustom(const std::string& guid) {
  custom["guid"] = guid;
  custom["reporter_version"] = kQmrReporterVersion;
}

void QmrReporter::SetUser(uint64_t device_id, const std::string& user_id,
                          const std::string& user_unique_id) {
  user["device_id"] = device_id;
  user["user_id"] = user_id;
  user["user_is_login"] = !user_id.empty();
  user["user_unique_id"] = user_unique_id;
}

bool QmrReporter::BuildRequestBody(const std::string& event,
                                   const nlohmann::json& params,
                                   std::string* body) const {
  try {
    nlohmann::json entry;
    entry["event"] = event;
    entry["params"] = DumpCompactJson(params);
    nlohmann::json request;
    request["events"] = nlohmann::json::array();
    request["events"].push_back(entry);
    // The custom part travels inside a copy of the header; the reporter's
    // own parts stay as they are for the next Send.
    nlohmann::json header_copy = header;
    header_copy["custom"] = custom;
    request["header"] = header_copy;
    request["user"] = user;
    *body = DumpCompactJson(request);
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

bool QmrReporter::Send(const std::string& event, const nlohmann::json& params) {
  last_error.clear();

  // Closed in reverse order on every way out: request, connection, session.
  // Without WinHTTP, or the security and certificate DLLs that its TLS
  // loads, no session opens, with the load's error.
  const base::win::ScopedWinHttpHandle session(
      base::win::LoadSystemLibraries(
          {L"winhttp.dll", L"secur32.dll", L"crypt32.dll"})
          ? ::WinHttpOpen(L"WinHTTP/1.0", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                          WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0)
          : nullptr);
  if (!session.is_valid()) {
    last_error = FailureText("WinHttpOpen error: %d ");
    return false;
  }
  // TLS 1.2 only: SSL 3.0, TLS 1.0 and TLS 1.1 are broken or withdrawn
  // and must not be negotiated.
  DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
  if (!::WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS,
                          &protocols, sizeof(protocols))) {
    last_error = FailureText("WinHttpSetOption for session error: %d ");
    return false;
  }
  const base::win::ScopedWinHttpHandle connection(
      ::WinHttpConnect(session.get(), host.c_str(), INTERNET_DEFAULT_PORT, 0));
  if (!connection.is_valid()) {
    last_error = FailureText("WinHttpConnect error: %d ");
    return false;
  }
  const base::win::ScopedWinHttpHandle request(::WinHttpOpenRequest(
      connection.get(), L"POST", L"/v1/json", nullptr, WINHTTP_NO_REFERER,
      WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
  if (!request.is_valid()) {
    last_error = FailureText("WinHttpOpenRequest error: %d");
    return false;
  }
  if (!::WinHttpAddRequestHeaders(
          request.get(), L"Content-Type:application/json",
          static_cast<DWORD>(-1), WINHTTP_ADDREQ_FLAG_ADD)) {
    last_error = FailureText("WinHttpAddRequestHeaders error: %d ");
    return false;
  }

  std::string body;
  if (!BuildRequestBody(event, params, &body)) {
    last_error = "Request data is not valid UTF-8";
    return false;
  }
  LOG(INFO) << "Request data: " << body;

  if (!::WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                            body.data(), static_cast<DWORD>(body.size()),
                            static_cast<DWORD>(body.size()), 0)) {
    last_error = FailureText("WinHttpSendRequest error: %d");
    return false;
  }
  if (!::WinHttpReceiveResponse(request.get(), nullptr)) {
    last_error = FailureText("WinHttpReceiveResponse error: %d ");
    return false;
  }

  bool success = true;
  std::string response;
  for (;;) {
    DWORD available = 0;
    const BOOL queried = ::WinHttpQueryDataAvailable(request.get(), &available);
    if (available == 0) {
      success = queried != FALSE;
      break;
    }
    if (!queried) {
      last_error = FailureText("WinHttpQueryDataAvailable error: %d ");
      success = false;
      break;
    }
    std::vector<char> chunk(static_cast<size_t>(available) + 1, 0);
    DWORD read = 0;
    if (!::WinHttpReadData(request.get(), chunk.data(), available, &read)) {
      last_error = FailureText("WinHttpReadData error: %d");
      success = false;
      break;
    }
    // A chunk counts up to its first zero byte.
    response.append(chunk.data());
  }

  if (CarriesFailureMark(response)) {
    last_error = response;
    success = false;
  }
  return success;
}

uint32_t HashDeviceId(const std::string& text) {
  uint32_t hash = 0;
  for (const char c : text) {
    hash = hash * 31u + static_cast<uint32_t>(static_cast<int8_t>(c));
  }
  return hash;
}

std::string GetAppChannel() { return std::string(); }

}  // namespace data_reporter
