#include "elevation_service/elevation_service_client.h"

#include <objbase.h>

#include <string>
#include <utility>

#include "base/logging.h"
#include "base/process/launch.h"
#include "base/process/process_info.h"
#include "base/win/scoped_com.h"
#include "base/win/system_library.h"
#include "elevation_service/elevation_service_const.h"

namespace elevation_service {

// {022AB1B0-7ED5-42AC-84AF-6D927F504381}
const IID kElevatorIid = {0x022AB1B0,
                          0x7ED5,
                          0x42AC,
                          {0x84, 0xAF, 0x6D, 0x92, 0x7F, 0x50, 0x43, 0x81}};

namespace {

HRESULT LaunchDirectly(const base::CommandLine& command_line,
                       base::Process* process) {
  DWORD error = ERROR_SUCCESS;
  *process = base::LaunchProcess(command_line, base::LaunchOptions(), &error);
  if (process->IsValid()) return S_OK;
  if (error == 0) return E_FAIL;
  if (static_cast<HRESULT>(error) < 0) return static_cast<HRESULT>(error);
  return HRESULT_FROM_WIN32(error);
}

}  // namespace

HRESULT RunElevatedCommandLine(const base::CommandLine& command_line,
                               base::Process* process) {
  if (base::IsCurrentProcessElevated()) {
    return LaunchDirectly(command_line, process);
  }

  // Without COM the service cannot be reached: as a failed creation.
  if (!base::win::LoadSystemLibrary(L"ole32.dll")) {
    const HRESULT hr = HRESULT_FROM_WIN32(::GetLastError());
    LOG(ERROR) << "fail to create elevator instance, hr = " << hr;
    return hr;
  }
  // Released on every way out.
  base::win::ScopedComPtr<IElevator> elevator;
  HRESULT hr =
      ::CoCreateInstance(GetElevatorClsid(), nullptr, CLSCTX_LOCAL_SERVER,
                         kElevatorIid, elevator.receive_void());
  if (FAILED(hr)) {
    LOG(ERROR) << "fail to create elevator instance, hr = " << hr;
    return hr;
  }

  hr = ::CoSetProxyBlanket(
      elevator.get(), RPC_C_AUTHN_DEFAULT, RPC_C_AUTHZ_DEFAULT,
      COLE_DEFAULT_PRINCIPAL, RPC_C_AUTHN_LEVEL_PKT_PRIVACY,
      RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_DYNAMIC_CLOAKING);
  if (FAILED(hr)) {
    LOG(ERROR) << "fail to set proxy blanket, hr = " << hr;
    return hr;
  }

  ULONG_PTR handle = 0;
  const std::wstring text = command_line.GetCommandLineString();
  hr = elevator->RunCommandLine(text.c_str(), ::GetCurrentProcessId(), &handle);
  if (FAILED(hr)) {
    LOG(ERROR) << "fail to run elevated command line, hr = " << hr;
    return hr;
  }
  // The service's handle is ours to close from here on; 0 and all bits set
  // make an invalid process, which callers count as a failed run.
  *process = base::Process(reinterpret_cast<HANDLE>(handle));
  return hr;
}

}  // namespace elevation_service
