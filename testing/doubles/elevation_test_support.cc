/*
 * Registers the elevation service double under HKLM\Software\Classes for as long as a
 * RegisteredElevationService lives, and builds a non-elevated primary token. The constructor makes
 * a fresh class id and writes a LocalServer32 command line carrying --clsid, --record and the
 * caller's server_args. It then points the channel's proxy/stub class and the client proxy class
 * at elevator_proxy.dll, and maps the channel interface to its proxy/stub class. The destructor
 * deletes each of these trees again.
 */
#include "testing/doubles/elevation_test_support.h"

#include <objbase.h>

#include "testing/helpers/test_util.h"

namespace testing_util {

namespace {

const wchar_t kClasses[] = L"Software\\Classes\\";
// The double's own classes and interface: its object unmarshals in the
// caller into kClientProxy, which reaches the server through a standard
// proxy of the channel interface.
const wchar_t kChannelIid[] = L"{7D6A8C4E-2B1F-4E3A-9C5D-1A2B3C4D5E71}";
// Must equal PROXY_CLSID_IS in elevator_dlldata.c, since the DLL serves the channel's proxy/stub
// under that class.
const wchar_t kChannelProxyStub[] = L"{7D6A8C4E-2B1F-4E3A-9C5D-1A2B3C4D5E6F}";
// Must equal kElevatorClientProxyClsid, the class the server names in GetUnmarshalClass.
const wchar_t kClientProxy[] = L"{7D6A8C4E-2B1F-4E3A-9C5D-1A2B3C4D5E70}";

bool SetValue(const std::wstring& key, const wchar_t* name,
              const std::wstring& value) {
  return SetRegistryString(HKEY_LOCAL_MACHINE, kClasses + key, name, REG_SZ,
                           value);
}

void DeleteKey(const std::wstring& key) {
  ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (kClasses + key).c_str());
}

}  // namespace

RegisteredElevationService::RegisteredElevationService(
    const base::FilePath& record, const std::wstring& server_args) {
  GUID guid;
  // On failure clsid_ stays empty and ok_ stays false; the destructor then removes only the shared
  // keys.
  if (FAILED(::CoCreateGuid(&guid))) return;
  // 40 characters hold the 38-character braced GUID form plus its terminator.
  wchar_t text[40] = {};
  ::StringFromGUID2(guid, text, 40);
  clsid_ = text;
  const base::FilePath bin = BinDir();
  // The exe and record paths are quoted for spaces; server_args are appended as they stand, so
  // callers quote their own values.
  const std::wstring server =
      L"\"" + bin.Append(L"elevation_service_double.exe").value() +
      L"\" --clsid=" + clsid_ + L" \"--record=" + record.value() + L"\" " +
      server_args;
  const std::wstring dll = bin.Append(L"elevator_proxy.dll").value();
  // Each later write is chained with &&, so the first failed write leaves ok_ false and skips the
  // rest.
  ok_ = SetValue(L"CLSID\\" + clsid_ + L"\\LocalServer32", nullptr, server);
  for (const wchar_t* dll_class : {kChannelProxyStub, kClientProxy}) {
    const std::wstring key =
        std::wstring(L"CLSID\\") + dll_class + L"\\InprocServer32";
    ok_ = ok_ && SetValue(key, nullptr, dll) &&
          SetValue(key, L"ThreadingModel", L"Both");
  }
  // The client proxy unmarshals the channel through a standard proxy, which COM finds from this
  // ProxyStubClsid32 entry.
  ok_ = ok_ && SetValue(std::wstring(L"Interface\\") + kChannelIid +
                            L"\\ProxyStubClsid32",
                        nullptr, kChannelProxyStub);
}

RegisteredElevationService::~RegisteredElevationService() {
  // RegDeleteTreeW also removes subkeys; failures are ignored.
  if (!clsid_.empty()) DeleteKey(L"CLSID\\" + clsid_);
  DeleteKey(std::wstring(L"CLSID\\") + kChannelProxyStub);
  DeleteKey(std::wstring(L"CLSID\\") + kClientProxy);
  DeleteKey(std::wstring(L"Interface\\") + kChannelIid);
}

base::win::ScopedHandle NotElevatedToken() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
    return base::win::ScopedHandle();
  const base::win::ScopedHandle own(token);
  TOKEN_LINKED_TOKEN linked = {};
  DWORD size = 0;
  if (!::GetTokenInformation(own.get(), TokenLinkedToken, &linked,
                             sizeof(linked), &size)) {
    return base::win::ScopedHandle();
  }
  // Owns and closes the linked token; only the primary duplicate leaves this function.
  const base::win::ScopedHandle linked_token(linked.LinkedToken);
  HANDLE primary = nullptr;
  // TokenLinkedToken yields an impersonation token, and process creation under a token takes a
  // primary one, hence the duplicate.
  if (!::DuplicateTokenEx(linked_token.get(), MAXIMUM_ALLOWED, nullptr,
                          SecurityImpersonation, TokenPrimary, &primary)) {
    return base::win::ScopedHandle();
  }
  return base::win::ScopedHandle(primary);
}

}  // namespace testing_util
#include "base/win/scoped_handle.h"
