#include "device_identity/system_calls.h"

#include "base/win/system_library.h"

namespace device_identity {

namespace {

// The adapter list and NetBIOS fail as they would without adapters when
// their DLL cannot be loaded from the system folder.
ULONG WINAPI RealGetAdaptersAddresses(ULONG family, ULONG flags, PVOID reserved,
                                      PIP_ADAPTER_ADDRESSES addresses,
                                      PULONG size) {
  if (!base::win::LoadSystemLibrary(L"iphlpapi.dll")) return ::GetLastError();
  return ::GetAdaptersAddresses(family, flags, reserved, addresses, size);
}

UCHAR WINAPI RealNetbios(PNCB ncb) {
  if (!base::win::LoadSystemLibrary(L"netapi32.dll")) return NRC_SYSTEM;
  return ::Netbios(ncb);
}

const SystemCalls kRealCalls = {
    &RealGetAdaptersAddresses, &::CreateFileA, &::CreateFileW,
    &::DeviceIoControl,        &::CloseHandle, &RealNetbios,
};

const SystemCalls* g_calls = &kRealCalls;

}  // namespace

const SystemCalls& GetSystemCalls() { return *g_calls; }

void SetSystemCallsForTesting(const SystemCalls* calls) {
  g_calls = calls ? calls : &kRealCalls;
}

}  // namespace device_identity
