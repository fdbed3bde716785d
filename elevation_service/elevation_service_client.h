#ifndef ELEVATION_SERVICE_ELEVATION_SERVICE_CLIENT_H_
#define ELEVATION_SERVICE_ELEVATION_SERVICE_CLIENT_H_

#include <windows.h>
#include <unknwn.h>

#include "base/command_line.h"
#include "base/process/process.h"

namespace elevation_service {

// The interface the activation asks for, whatever the configured "iid" says.
extern const IID kElevatorIid;

// The elevation service's interface. Only RunCommandLine is called here; the
// three methods before it keep the service's method order.
class IElevator : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE GetServiceVersion(DWORD* version) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsCallerAllowed(DWORD caller_proc_id,
                                                    BOOL* allowed) = 0;
  virtual HRESULT STDMETHODCALLTYPE Ping() = 0;
  // Starts cmd_line elevated and writes a handle of the started process,
  // valid in the process caller_proc_id, into *proc_handle.
  virtual HRESULT STDMETHODCALLTYPE RunCommandLine(const WCHAR* cmd_line,
                                                   DWORD caller_proc_id,
                                                   ULONG_PTR* proc_handle) = 0;
};

// Starts command_line with administrator rights: directly when this process
// is elevated, otherwise through the elevation service (COM must be
// initialised on the calling thread). Negative: nothing was started, and on
// the service path *process is untouched. Non-negative: *process holds the
// started process, or is invalid when the service gave no usable handle.
// Nothing waits for the started process.
HRESULT RunElevatedCommandLine(const base::CommandLine& command_line,
                               base::Process* process);

}  // namespace elevation_service

#endif  // ELEVATION_SERVICE_ELEVATION_SERVICE_CLIENT_H_
