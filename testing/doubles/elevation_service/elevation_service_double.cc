// Test double of the elevation service: a COM local server whose IElevator
// starts the command line it is given and hands the caller a handle of the
// started process, duplicated into the caller named by its process id.
//
// Its behaviour comes from its registered command line (LocalServer32), so
// each test registers a class of its own:
//   --clsid={...}    the class it serves (required)
//   --record=<file>  appends what each RunCommandLine got (UTF-8 lines
//                    "cmd=...", "caller_pid=...", and "blanket=..." with the
//                    caller's proxy settings)
//   --fail=<hr>      answers hr without starting anything
//   --no_process[=<handle>]
//                    answers S_OK and the handle value (default 0) without
//                    starting anything
//   --success=<hr>   the answer after a start (default S_OK)
//   --handle_access=<mask>
//                    the caller's handle of the started process gets only
//                    these access rights (default: all the double's own)
//   --refuse_blanket=<hr>
//                    the caller's CoSetProxyBlanket answers hr (a failure)
//                    and RunCommandLine is never reached
// It ends once its last object is released, or after two minutes.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

#include "elevator.h"
#include "elevator_double_ids.h"

#include "base/strings/utf_string_conversions.h"
#include "base/win/scoped_com.h"
#include "base/win/scoped_handle.h"
#include "testing/doubles/com_object.h"
#include "testing/doubles/double_record.h"

namespace {

struct Settings {
  CLSID clsid = {};
  std::wstring record;
  bool fail = false;
  HRESULT fail_hr = E_FAIL;
  bool no_process = false;
  unsigned __int64 fake_handle = 0;
  HRESULT success_hr = S_OK;
  bool limit_access = false;
  DWORD handle_access = 0;
  // What the client side answers to the proxy settings.
  HRESULT blanket_hr = S_OK;
};

Settings g_settings;
HANDLE g_done = nullptr;
LONG g_objects = 0;

void AppendRecord(const std::string& text) {
  if (g_settings.record.empty()) return;
  double_record::AppendToFile(g_settings.record, text);
}

HRESULT ParseHresult(const wchar_t* text) {
  return static_cast<HRESULT>(std::wcstoul(text, nullptr, 0));
}

bool ParseSettings() {
  int argc = 0;
  const base::win::ScopedLocalAlloc<wchar_t**> args(
      ::CommandLineToArgvW(::GetCommandLineW(), &argc));
  if (!args.is_valid()) return false;
  wchar_t** const argv = args.get();
  bool has_clsid = false;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    auto value_of = [&arg](const wchar_t* name) -> const wchar_t* {
      const size_t length = std::wcslen(name);
      return arg.compare(0, length, name) == 0 ? arg.c_str() + length : nullptr;
    };
    if (const wchar_t* v = value_of(L"--clsid=")) {
      has_clsid = SUCCEEDED(::CLSIDFromString(v, &g_settings.clsid));
    } else if (const wchar_t* v = value_of(L"--record=")) {
      g_settings.record = v;
    } else if (const wchar_t* v = value_of(L"--fail=")) {
      g_settings.fail = true;
      g_settings.fail_hr = ParseHresult(v);
    } else if (const wchar_t* v = value_of(L"--success=")) {
      g_settings.success_hr = ParseHresult(v);
    } else if (const wchar_t* v = value_of(L"--handle_access=")) {
      g_settings.limit_access = true;
      g_settings.handle_access = std::wcstoul(v, nullptr, 0);
    } else if (const wchar_t* v = value_of(L"--refuse_blanket=")) {
      g_settings.blanket_hr = ParseHresult(v);
    } else if (arg == L"--no_process") {
      g_settings.no_process = true;
    } else if (const wchar_t* v = value_of(L"--no_process=")) {
      g_settings.no_process = true;
      g_settings.fake_handle = std::wcstoull(v, nullptr, 0);
    }
  }
  return has_clsid;
}

// Does the work: reached from the caller through a standard proxy.
class Channel : public testing_util::ComObject<IElevatorChannel> {
 public:
  Channel() { ::InterlockedIncrement(&g_objects); }
  virtual ~Channel() {
    if (::InterlockedDecrement(&g_objects) == 0) ::SetEvent(g_done);
  }

  HRESULT STDMETHODCALLTYPE RunCommandLine(
      const WCHAR* cmd_line, DWORD caller_proc_id,
      const ElevatorBlanket* blanket, unsigned __int64* proc_handle) override {
    if (!cmd_line || !blanket || !proc_handle) return E_INVALIDARG;
    static const char* const kPrincipal[] = {"none", "default", "name"};
    const std::string blanket_text =
        !blanket->set
            ? std::string("not set")
            : std::to_string(static_cast<LONG>(blanket->authn_service)) + "," +
                  std::to_string(static_cast<LONG>(blanket->authz_service)) +
                  "," +
                  kPrincipal[blanket->principal > 2 ? 2 : blanket->principal] +
                  "," + std::to_string(blanket->authn_level) + "," +
                  std::to_string(blanket->imp_level) + "," +
                  (blanket->has_auth_identity ? "identity" : "no identity") +
                  "," + std::to_string(blanket->capabilities);
    AppendRecord("cmd=" + base::WideToUTF8(cmd_line) +
                 "\ncaller_pid=" + std::to_string(caller_proc_id) +
                 "\nblanket=" + blanket_text + "\n");
    *proc_handle = 0;
    if (g_settings.fail) return g_settings.fail_hr;
    if (g_settings.no_process) {
      *proc_handle = g_settings.fake_handle;
      return S_OK;
    }

    // Raw, as the service it stands in for starts the command line: a double
    // of an outside program links no test support.
    std::wstring buffer = cmd_line;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    if (!::CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0,
                          nullptr, nullptr, &startup, &info)) {
      return HRESULT_FROM_WIN32(::GetLastError());
    }
    const base::win::ScopedHandle thread(info.hThread);
    const base::win::ScopedHandle process(info.hProcess);
    HRESULT hr = g_settings.success_hr;
    const base::win::ScopedHandle caller(
        ::OpenProcess(PROCESS_DUP_HANDLE, FALSE, caller_proc_id));
    HANDLE duplicate = nullptr;
    if (!caller.is_valid() ||
        !::DuplicateHandle(
            ::GetCurrentProcess(), process.get(), caller.get(), &duplicate,
            g_settings.handle_access, FALSE,
            g_settings.limit_access ? 0 : DUPLICATE_SAME_ACCESS)) {
      hr = HRESULT_FROM_WIN32(::GetLastError());
    }
    *proc_handle = reinterpret_cast<ULONG_PTR>(duplicate);
    return hr;
  }
};

// What the class hands out. It marshals itself as the client proxy class
// of elevator_proxy.dll carrying the answer to the proxy settings, then a
// standard proxy of a Channel (see elevator_proxy.cc for why).
class Elevator : public testing_util::ComObject<IElevator, IMarshal> {
 public:
  Elevator() { ::InterlockedIncrement(&g_objects); }
  virtual ~Elevator() {
    if (channel_) channel_->Release();
    if (::InterlockedDecrement(&g_objects) == 0) ::SetEvent(g_done);
  }

  // In process nobody calls these; callers come through the channel.
  HRESULT STDMETHODCALLTYPE GetServiceVersion(DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE IsCallerAllowed(DWORD, BOOL*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Ping() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RunCommandLine(const WCHAR*, DWORD,
                                           ULONG_PTR*) override {
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE GetUnmarshalClass(REFIID, void*, DWORD, void*,
                                              DWORD, CLSID* clsid) override {
    *clsid = kElevatorClientProxyClsid;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMarshalSizeMax(REFIID, void*, DWORD context,
                                              void* context_data, DWORD flags,
                                              DWORD* size) override {
    DWORD channel_size = 0;
    const HRESULT hr =
        ::CoGetMarshalSizeMax(&channel_size, IID_IElevatorChannel, GetChannel(),
                              context, context_data, flags);
    if (SUCCEEDED(hr)) *size = sizeof(ElevatorMarshalHeader) + channel_size;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE MarshalInterface(IStream* stream, REFIID, void*,
                                             DWORD context, void* context_data,
                                             DWORD flags) override {
    ElevatorMarshalHeader header = {};
    header.blanket_hr = g_settings.blanket_hr;
    const HRESULT hr = WriteMarshalHeader(stream, header);
    if (FAILED(hr)) return hr;
    return ::CoMarshalInterface(stream, IID_IElevatorChannel, GetChannel(),
                                context, context_data, flags);
  }
  HRESULT STDMETHODCALLTYPE UnmarshalInterface(IStream*, REFIID,
                                               void**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ReleaseMarshalData(IStream* stream) override {
    return ReleaseElevatorMarshalData(stream);
  }
  HRESULT STDMETHODCALLTYPE DisconnectObject(DWORD) override { return S_OK; }

 private:
  IUnknown* GetChannel() {
    if (!channel_) channel_ = new Channel();
    return channel_;
  }

  Channel* channel_ = nullptr;
};

}  // namespace

int wmain() {
  if (!ParseSettings()) return 2;
  g_done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const base::win::ScopedCOMInitializer com(
      base::win::ScopedCOMInitializer::kMTA);
  if (!com.Succeeded()) return 3;
  // The callers run with less rights than a real service; let them in.
  ::CoInitializeSecurity(nullptr, -1, nullptr, nullptr,
                         RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IDENTIFY,
                         nullptr, EOAC_NONE, nullptr);
  // Lives as long as the program.
  static testing_util::StaticClassFactory<Elevator> factory;
  DWORD cookie = 0;
  if (FAILED(::CoRegisterClassObject(g_settings.clsid, &factory,
                                     CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                     &cookie))) {
    return 4;
  }
  ::WaitForSingleObject(g_done, 120000);
  ::CoRevokeClassObject(cookie);
  return 0;
}
