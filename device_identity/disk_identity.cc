#include "device_identity/disk_identity.h"

#include <stdint.h>
#include <string.h>
#include <wchar.h>

#include <string>

#include "base/win/fatal_exception.h"
#include "base/win/scoped_com.h"
#include "base/win/scoped_handle.h"
#include "base/win/system_library.h"
#include "device_identity/system_calls.h"

// clang-format off
#include <winioctl.h>
#include <objbase.h>
#include <oleauto.h>
#include <wbemidl.h>
// clang-format on

namespace device_identity {

namespace {

const DWORD kStorageAnswerSize = 2048;
const DWORD kStatusNoMemory = 0xC0000017;

[[noreturn]] void DieOfNoMemory() {
  base::win::RaiseFatalException(kStatusNoMemory);
}

// The zero-terminated string at offset, cut at the end of the answer when
// its terminator is missing. False when the offset lies outside the answer.
bool StringAt(const uint8_t* answer, DWORD offset, std::string* out) {
  if (offset >= kStorageAnswerSize) return false;
  const char* start = reinterpret_cast<const char*>(answer + offset);
  const void* end = memchr(start, 0, kStorageAnswerSize - offset);
  const size_t length =
      end ? static_cast<const char*>(end) - start : kStorageAnswerSize - offset;
  out->assign(start, length);
  return true;
}

// One drive's strings from its storage driver; false passes the drive over.
bool QueryDrive(int number, std::string* serial, std::string* model,
                std::string* firmware) {
  const SystemCalls& calls = GetSystemCalls();
  const std::wstring path = L"\\\\.\\PhysicalDrive" + std::to_wstring(number);
  // No read or write access: the property query does not need it.
  const ScopedDeviceHandle drive(
      calls.create_file_w(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, 0, nullptr));
  if (!drive.is_valid()) return false;

  STORAGE_PROPERTY_QUERY query = {};
  query.PropertyId = StorageDeviceProperty;
  query.QueryType = PropertyStandardQuery;
  // Zero-filled, so a short answer reads as offsets of 0 (not reported).
  alignas(8) uint8_t answer[kStorageAnswerSize] = {};
  DWORD returned = 0;
  if (!calls.device_io_control(drive.get(), IOCTL_STORAGE_QUERY_PROPERTY,
                               &query, sizeof(query), answer, sizeof(answer),
                               &returned, nullptr)) {
    return false;
  }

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

// A BSTR for a WMI call; running out of memory for it ends the process.
base::win::ScopedBstr MakeBstr(const wchar_t* text) {
  base::win::ScopedBstr value(::SysAllocString(text));
  if (!value.is_valid()) DieOfNoMemory();
  return value;
}

// The string value, or null when the value is not a (present) string.
const wchar_t* StringOf(const base::win::ScopedVariant& value) {
  return value.get().vt == VT_BSTR ? value.get().bstrVal : nullptr;
}

// Narrow text in the thread's ANSI code page, as the drive reports it.
std::string ToThreadCodePage(const wchar_t* text) {
  const int length = static_cast<int>(wcslen(text));
  if (length == 0) return std::string();
  const int size = ::WideCharToMultiByte(CP_THREAD_ACP, 0, text, length,
                                         nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  const base::win::ScopedProcessHeap<char*> buffer(
      static_cast<char*>(::HeapAlloc(::GetProcessHeap(), 0, size)));
  if (!buffer.is_valid()) DieOfNoMemory();
  const int written = ::WideCharToMultiByte(
      CP_THREAD_ACP, 0, text, length, buffer.get(), size, nullptr, nullptr);
  return std::string(buffer.get(), written > 0 ? written : 0);
}

// Sets *out from the object's string property; leaves it when absent.
void ReadStringProperty(IWbemClassObject* object, const wchar_t* name,
                        std::string* out) {
  base::win::ScopedVariant value;
  if (FAILED(object->Get(name, 0, value.receive(), nullptr, nullptr))) return;
  if (const wchar_t* text = StringOf(value)) *out = ToThreadCodePage(text);
}

// The query itself, with COM already entered on this thread.
bool QueryDriveZero(std::string* serial, std::string* model,
                    std::string* firmware) {
  base::win::ScopedComPtr<IWbemLocator> locator;
  if (::CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER,
                         IID_IWbemLocator, locator.receive_void()) != S_OK) {
    return false;
  }
  base::win::ScopedComPtr<IWbemServices> services;
  {
    const base::win::ScopedBstr name_space = MakeBstr(L"ROOT\\CIMV2");
    if (FAILED(locator->ConnectServer(name_space.get(), nullptr, nullptr,
                                      nullptr, 0, nullptr, nullptr,
                                      services.receive())) ||
        !services) {
      return false;
    }
  }
  if (::CoSetProxyBlanket(services.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE,
                          nullptr, RPC_C_AUTHN_LEVEL_CALL,
                          RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                          EOAC_NONE) != S_OK) {
    return false;
  }
  base::win::ScopedComPtr<IEnumWbemClassObject> drives;
  {
    const base::win::ScopedBstr language = MakeBstr(L"WQL");
    const base::win::ScopedBstr query =
        MakeBstr(L"SELECT * FROM Win32_DiskDrive");
    if (FAILED(services->ExecQuery(
            language.get(), query.get(),
            WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
            drives.receive())) ||
        !drives) {
      return false;
    }
  }
  for (;;) {
    base::win::ScopedComPtr<IWbemClassObject> drive;
    ULONG count = 0;
    const HRESULT hr = drives->Next(static_cast<long>(WBEM_INFINITE), 1,
                                    drive.receive(), &count);
    if (FAILED(hr) || hr == WBEM_S_FALSE || count != 1 || !drive)
      return false;  // drive 0 is not listed

    base::win::ScopedVariant name;
    if (FAILED(drive->Get(L"Name", 0, name.receive(), nullptr, nullptr)) ||
        name.get().vt != VT_BSTR) {
      return false;
    }
    // A string-typed name without a string names no drive: pass it over.
    const wchar_t* text = StringOf(name);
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
  // entry is still balanced by the scope. A thread in the multithreaded
  // apartment is refused and left alone. Without OLE automation (the
  // query's strings and values) there is no answer either.
  if (!base::win::LoadSystemLibrary(L"oleaut32.dll")) return false;
  const base::win::ScopedCOMInitializer com;
  if (!com.Succeeded()) return false;
  return QueryDriveZero(serial, model, firmware);
}

}  // namespace device_identity
