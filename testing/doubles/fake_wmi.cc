/*
 * Lets a test drive the fake WMI locator DLL: small helpers build WmiValue entries, and
 * RegisteredFakeWmiLocator loads the DLL, resolves its exports and points the machine-wide
 * InprocServer32 entry of the locator class at it for its own lifetime. Answer passes WmiDrive
 * lists to the DLL one drive and property at a time, and Journal, Note and LiveObjects read back
 * what the code under test asked and still holds.
 */
#include "testing/doubles/fake_wmi.h"

#include "base/win/registry.h"
#include "base/win/system_library.h"
#include "testing/helpers/test_util.h"

namespace testing_util {

namespace {

const wchar_t kLocatorServer[] =
    L"Software\\Classes\\CLSID\\{4590F811-1D3A-11D0-891F-00AA004B2E24}"
    L"\\InprocServer32";
// The real server's path while the fake stands in, so that a test program
// that ended before restoring it leaves the next one a way back.
const wchar_t kSavedServer[] = L"stovrel_saved_server";

// GetProcAddress yields a generic FARPROC, so casting through void* gives the typed pointer; a
// missing export leaves it null and the result false.
template <typename Function>
bool Resolve(HMODULE module, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(
      reinterpret_cast<void*>(::GetProcAddress(module, name)));
  return *function != nullptr;
}

}  // namespace

WmiValue WmiString(const wchar_t* text) {
  WmiValue value;
  value.type = VT_BSTR;
  value.text = text;
  return value;
}

WmiValue WmiNullString() {
  WmiValue value;
  value.type = VT_BSTR;
  value.null_text = true;
  return value;
}

WmiValue WmiNull() {
  WmiValue value;
  value.type = VT_NULL;
  return value;
}

WmiValue WmiInt(LONG number) {
  WmiValue value;
  value.type = VT_I4;
  value.number = number;
  return value;
}

// The type stays VT_EMPTY, since the fake's Get returns hr before it would copy any value.
WmiValue WmiGetFails(HRESULT hr) {
  WmiValue value;
  value.get_result = hr;
  return value;
}

RegisteredFakeWmiLocator::RegisteredFakeWmiLocator() {
  // For the answers' values. A test program may delay-load oleaut32, as the
  // launcher does, and then takes it only from this load: not from the fake
  // locator's own import of it.
  if (!base::win::LoadSystemLibrary(L"oleaut32.dll")) return;
  const std::wstring dll = BinDir().Append(L"fake_wmi_locator.dll").value();
  module_ = ::LoadLibraryW(dll.c_str());
  // Any missing export leaves ok_ false, so Answer refuses; Note, Journal and LiveObjects test
  // only their own pointer.
  if (!module_ || !Resolve(module_, "FakeWmiBegin", &begin_) ||
      !Resolve(module_, "FakeWmiEnd", &end_) ||
      !Resolve(module_, "FakeWmiAddDrive", &add_drive_) ||
      !Resolve(module_, "FakeWmiSetProperty", &set_property_) ||
      !Resolve(module_, "FakeWmiNote", &note_) ||
      !Resolve(module_, "FakeWmiJournal", &journal_) ||
      !Resolve(module_, "FakeWmiLiveObjects", &live_objects_)) {
    return;
  }
  base::win::RegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, kLocatorServer,
               KEY_QUERY_VALUE | KEY_SET_VALUE) != ERROR_SUCCESS) {
    return;
  }
  // The saved value is read first: if an earlier test program died while the fake stood in, the
  // default value still holds the fake's path and only the saved value names the real server.
  if (key.ReadValue(kSavedServer, &original_server_) != ERROR_SUCCESS &&
      key.ReadValue(nullptr, &original_server_) != ERROR_SUCCESS) {
    return;
  }
  // The saved copy is written before the default is replaced, so the real path is on record before
  // the fake takes over.
  registered_ =
      key.WriteValue(kSavedServer, original_server_) == ERROR_SUCCESS &&
      key.WriteValue(nullptr, dll) == ERROR_SUCCESS;
  begin_();
  ok_ = registered_;
}

RegisteredFakeWmiLocator::~RegisteredFakeWmiLocator() {
  if (end_) end_();
  if (registered_) {
    base::win::RegKey key;
    // The saved value is deleted only once the default holds the real path again, so a failed
    // restore keeps it for the next run.
    if (key.Open(HKEY_LOCAL_MACHINE, kLocatorServer, KEY_SET_VALUE) ==
            ERROR_SUCCESS &&
        key.WriteValue(nullptr, original_server_) == ERROR_SUCCESS) {
      ::RegDeleteValueW(key.Handle(), kSavedServer);
    }
  }
  // The DLL stays loaded: COM may still hold it for this process.
}

// begin_ clears the previous drives and journal, then each drive is appended and given its
// properties in order; e.g. {{{L"Name", WmiString(L"D1")}}, {}} yields two drives, the second with
// no property.
bool RegisteredFakeWmiLocator::Answer(const std::vector<WmiDrive>& drives) {
  if (!ok_) return false;
  begin_();
  for (const WmiDrive& drive : drives) {
    add_drive_();
    for (const auto& [name, v] : drive) {
      VARIANT value;
      ::VariantInit(&value);
      value.vt = v.type;
      if (v.type == VT_BSTR && !v.null_text) {
        value.bstrVal = ::SysAllocStringLen(v.text.data(),
                                            static_cast<UINT>(v.text.size()));
      } else if (v.type == VT_BSTR) {
        // VariantInit sets only vt, so the null string is stored explicitly.
        value.bstrVal = nullptr;
      } else if (v.type == VT_I4) {
        value.lVal = v.number;
      }
      // The DLL keeps its own copy, so this BSTR is freed right away; on failure the drives
      // already added stay.
      const HRESULT hr = set_property_(name.c_str(), &value, v.get_result);
      ::VariantClear(&value);
      if (FAILED(hr)) return false;
    }
  }
  return true;
}

std::vector<std::wstring> RegisteredFakeWmiLocator::Journal() const {
  std::vector<std::wstring> lines;
  if (!journal_) return lines;
  const std::wstring text = journal_();
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find(L'\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

void RegisteredFakeWmiLocator::Note(const wchar_t* line) const {
  if (note_) note_(line);
}

LONG RegisteredFakeWmiLocator::LiveObjects() const {
  // -1 marks the export as unresolved, apart from a real count of 0.
  return live_objects_ ? live_objects_() : -1;
}

}  // namespace testing_util
