#include "device_identity/disk_identity.h"

#include <stdint.h>
#include <string.h>
#include <wchar.h>

#include <string>

#include "device_identity/system_calls.h"

// clang-format off
#include <winioctl.h>
#include <objbase.h>
#include <oleauto.h>
#include <wbemidl.h>
// clang-format on

namespace {

const DWORD kStorageAnswerSize = 2048;
const DWORD kStatusNoMemory = 0xC0000017;

[[noreturn]] void DieOfNoMemory() {
  ::RaiseException(kStatusNoMemory, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  ::ExitProcess(kStatusNoMemory);  // a non-continuable exception never returns
}

// The zero-terminated string at offset, cut at the end of the answer when
// its terminator is missing. False when the offset lies outside the answer.
bool StringAt(const uint8_t* answer, DWORD offset, std::string* out) {
  if (offset >= kStorageAnswerSize) return false;
  const char* start = reinterpret_cast<const char*>(answer + offset);
  const void* end = memchr(start, 0, kStorageAnswerSize - offset);
  const size_t length = end ? static_cast<const char*>(end) - start
                            : kStorageAnswerSize - offset;
  out->assign(start, length);
  return true;
}

// One drive's strings from its storage driver; false passes the drive over.
bool QueryDrive(int number, std::string* serial, std::string* model,
                std::string* firmware) {
  const device_identity::SystemCalls& calls = device_identity::GetSystemCalls();
  const std::wstring path = L"\\\\.\\PhysicalDrive" + std::to_wstring(number);
  // No read or write access: the property query does not need it.
  HANDLE drive = calls.create_file_w(path.c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
  if (drive == INVALID_HANDLE_VALUE || drive == nullptr) return false;

  STORAGE_PROPERTY_QUERY query = {};
  query.PropertyId = StorageDeviceProperty;
  query.QueryType = PropertyStandardQuery;
  // Zero-filled, so a short answer reads as offsets of 0 (not reported).
  alignas(8) uint8_t answer[kStorageAnswerSize] = {};
  DWORD returned = 0;
  const BOOL ok = calls.device_io_control(
      drive, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query), answer,
      sizeof(answer), &returned, nullptr);
  calls.close_handle(drive);
  if (!ok) return false;

  STORAGE_DEVICE_DESCRIPTOR d;
  memcpy(&d, answer, sizeof(d));
  if (d.SerialNumberOffset == 0 || d.ProductIdOffset == 0 ||
      d.ProductRevisionOffset == 0) {
    return false;
  }
  std::string s, m, f;
  if (!StringAt(answer, d.SerialNumberOffset, &s) ||
      !StringAt(answer, d.ProductIdOffset, &m) ||
      !StringAt(answer, d.ProductRevisionOffset, &f)) {
    return false;
  }
  *serial = s;
  *model = m;
  *firmware = f;
  return true;
}

// Minimal owners for the COM values below.
template <typename T>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() {
    if (p_) p_->Release();
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T** Receive() { return &p_; }

 private:
  T* p_ = nullptr;
};

class Bstr {
 public:
  explicit Bstr(const wchar_t* text) : value_(::SysAllocString(text)) {
    if (!value_) DieOfNoMemory();
  }
  ~Bstr() { ::SysFreeString(value_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR get() const { return value_; }

 private:
  BSTR value_;
};

class Variant {
 public:
  Variant() { ::VariantInit(&value_); }
  ~Variant() { ::VariantClear(&value_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  VARIANT* get() { return &value_; }
  // The string value, or null when the value is not a (present) string.
  const wchar_t* String() const {
    return value_.vt == VT_BSTR ? value_.bstrVal : nullptr;
  }

 private:
  VARIANT value_;
};

// Narrow text in the thread's ANSI code page, as the drive reports it.
std::string ToThreadCodePage(const wchar_t* text) {
  const int length = static_cast<int>(wcslen(text));
  if (length == 0) return std::string();
  const int size = ::WideCharToMultiByte(CP_THREAD_ACP, 0, text, length,
                                         nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  char* buffer = static_cast<char*>(::HeapAlloc(::GetProcessHeap(), 0, size));
  if (!buffer) DieOfNoMemory();
  const int written = ::WideCharToMultiByte(CP_THREAD_ACP, 0, text, length,
                                            buffer, size, nullptr, nullptr);
  std::string result(buffer, written > 0 ? written : 0);
  ::HeapFree(::GetProcessHeap(), 0, buffer);
  return result;
}

// Sets *out from the object's string property; leaves it when absent.
void ReadStringProperty(IWbemClassObject* object, const wchar_t* name,
                        std::string* out) {
  Variant value;
  if (FAILED(object->Get(name, 0, value.get(), nullptr, nullptr))) return;
  if (const wchar_t* text = value.String()) *out = ToThreadCodePage(text);
}

// The query itself, with COM already entered on this thread.
bool QueryDriveZero(std::string* serial, std::string* model,
                    std::string* firmware) {
  ComRef<IWbemLocator> locator;
  if (::CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER,
                         IID_IWbemLocator,
                         reinterpret_cast<void**>(locator.Receive())) != S_OK) {
    return false;
  }
  ComRef<IWbemServices> services;
  {
    Bstr name_space(L"ROOT\\CIMV2");
    if (FAILED(locator->ConnectServer(name_space.get(), nullptr, nullptr,
                                      nullptr, 0, nullptr, nullptr,
                                      services.Receive())) ||
        !services.get()) {
      return false;
    }
  }
  if (::CoSetProxyBlanket(services.get(), RPC_C_AUTHN_WINNT,
                          RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                          RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                          EOAC_NONE) != S_OK) {
    return false;
  }
  ComRef<IEnumWbemClassObject> drives;
  {
    Bstr language(L"WQL");
    Bstr query(L"SELECT * FROM Win32_DiskDrive");
    if (FAILED(services->ExecQuery(
            language.get(), query.get(),
            WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
            drives.Receive())) ||
        !drives.get()) {
      return false;
    }
  }
  for (;;) {
    ComRef<IWbemClassObject> drive;
    ULONG count = 0;
    const HRESULT hr = drives->Next(static_cast<long>(WBEM_INFINITE), 1,
                                    drive.Receive(), &count);
    if (FAILED(hr) || hr == WBEM_S_FALSE || count != 1 || !drive.get())
      return false;  // drive 0 is not listed

    Variant name;
    if (FAILED(drive->Get(L"Name", 0, name.get(), nullptr, nullptr)) ||
        name.get()->vt != VT_BSTR) {
      return false;
    }
    // A string-typed name without a string names no drive: pass it over.
    const wchar_t* text = name.String();
    if (!text || _wcsicmp(text, L"\\\\.\\physicaldrive0") != 0) continue;

    ReadStringProperty(drive.get(), L"SerialNumber", serial);
    ReadStringProperty(drive.get(), L"Model", model);
    ReadStringProperty(drive.get(), L"FirmwareRevision", firmware);
    return true;
  }
}

}  // namespace

bool GetDiskIdentity(std::string* serial, std::string* model,
                     std::string* firmware) {
  for (int number = 0; number < kMaxPhysicalDrives; ++number) {
    if (QueryDrive(number, serial, model, firmware)) return true;
  }
  return GetDiskIdentityFromWmi(serial, model, firmware);
}

bool GetDiskIdentityFromWmi(std::string* serial, std::string* model,
                            std::string* firmware) {
  // S_FALSE: this thread is already in a single-threaded apartment; our own
  // call still needs its own CoUninitialize. Anything else (a thread in the
  // multithreaded apartment) leaves COM alone.
  const HRESULT hr = ::CoInitialize(nullptr);
  if (hr != S_OK && hr != S_FALSE) return false;
  const bool found = QueryDriveZero(serial, model, firmware);
  ::CoUninitialize();
  return found;
}
