#ifndef DEVICE_IDENTITY_SYSTEM_CALLS_H_
#define DEVICE_IDENTITY_SYSTEM_CALLS_H_

// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <nb30.h>
// clang-format on

#include "base/scoped_generic.h"

namespace device_identity {

// The few system calls that reach hardware or services a test machine may
// lack: the adapter list, device opens and their I/O controls (NDIS
// permanent address, storage descriptors), and NetBIOS. Everything else,
// WMI included, is called directly.
struct SystemCalls {
  ULONG(WINAPI* get_adapters_addresses)
  (ULONG family, ULONG flags, PVOID reserved, PIP_ADAPTER_ADDRESSES addresses,
   PULONG size);
  HANDLE(WINAPI* create_file_a)
  (LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
   DWORD disposition, DWORD flags, HANDLE template_file);
  HANDLE(WINAPI* create_file_w)
  (LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
   DWORD disposition, DWORD flags, HANDLE template_file);
  BOOL(WINAPI* device_io_control)
  (HANDLE device, DWORD code, LPVOID in, DWORD in_size, LPVOID out,
   DWORD out_size, LPDWORD returned, LPOVERLAPPED overlapped);
  BOOL(WINAPI* close_handle)(HANDLE handle);
  UCHAR(WINAPI* netbios)(PNCB ncb);
};

// The calls in use: the real ones unless a test replaced them.
const SystemCalls& GetSystemCalls();

// A device opened through GetSystemCalls(), closed through it as well, so a
// test's stand-in devices are closed by the stand-in that opened them.
struct DeviceHandleTraits {
  static HANDLE InvalidValue() { return nullptr; }
  static bool IsValid(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
  }
  static void Free(HANDLE handle) { GetSystemCalls().close_handle(handle); }
};
using ScopedDeviceHandle = base::ScopedGeneric<HANDLE, DeviceHandleTraits>;

// For tests only. calls must outlive its use; null restores the real calls.
void SetSystemCallsForTesting(const SystemCalls* calls);

}  // namespace device_identity

#endif  // DEVICE_IDENTITY_SYSTEM_CALLS_H_
