#include "device_identity/system_calls.h"

namespace device_identity {

namespace {

UCHAR WINAPI RealNetbios(PNCB ncb) { return ::Netbios(ncb); }

const SystemCalls kRealCalls = {
    &::GetAdaptersAddresses, &::CreateFileA, &::CreateFileW,
    &::DeviceIoControl,      &::CloseHandle, &RealNetbios,
};

const SystemCalls* g_calls = &kRealCalls;

}  // namespace

const SystemCalls& GetSystemCalls() { return *g_calls; }

void SetSystemCallsForTesting(const SystemCalls* calls) {
  g_calls = calls ? calls : &kRealCalls;
}

}  // namespace device_identity
