// A fake WMI locator: an in-process COM server that tests register in the
// prefix under the WbemLocator class id, so the device-identity code reaches
// it through its ordinary CoCreateInstance.
//
// Wine's Win32_DiskDrive objects have no "Name", so only a fake can list
// drives by name. A test process loads this DLL itself and says, through the
// exports below, which drive objects the query returns; every call the
// product makes and every object it releases is noted in a journal, in
// order. A process that said nothing (any other program that asks WMI while
// the fake is registered) is handed the real locator of wbemprox.dll.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <wbemcli.h>

#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "testing/doubles/com_object.h"

namespace {

// value owns its contents: a Property is moved into the drive's vector without its local copy
// being cleared, and only ClearDrives frees them, so each value must be cleared exactly once.
struct Property {
  std::wstring name;
  // A failure here is what Get returns, before value is looked at.
  HRESULT get_result = S_OK;
  VARIANT value;
};

// Properties keep the order in which the test set them.
struct Drive {
  std::vector<Property> properties;
};

// What the test process said; only touched on the test's thread.
struct State {
  // Set by FakeWmiBegin and cleared by FakeWmiEnd; while false, DllGetClassObject hands out the
  // real locator. Each process has its own copy, so only the process that called FakeWmiBegin sees
  // it true.
  bool answering = false;
  std::vector<Drive> drives;
  // Cleared only by FakeWmiBegin, so it survives FakeWmiEnd.
  std::vector<std::wstring> journal;
  // Backing store for the pointer FakeWmiJournal returns; rebuilt on each call.
  std::wstring journal_text;
};

// Created once and never freed, so objects released late in the process still have a journal to
// write to.
State& GetState() {
  static State* state = new State();
  return *state;
}

// Changed with interlocked calls from the Counted constructor and destructor; read with a plain
// load.
LONG g_live_objects = 0;

// Lines are kept in call order, with no limit.
void Note(const std::wstring& line) { GetState().journal.push_back(line); }

// Stands in for absent strings in journal lines, e.g. a null query reads as <null>.
std::wstring OrNull(const wchar_t* text) { return text ? text : L"<null>"; }

// VariantCopy, but a string-typed value without a string stays without one
// (Wine's VariantCopy makes it an empty string).
HRESULT CopyValue(VARIANT* to, const VARIANT& from) {
  // Clearing to first frees whatever it held, so to must already be initialized; a failure there
  // is returned before anything is written.
  if (from.vt == VT_BSTR && !from.bstrVal) {
    const HRESULT hr = ::VariantClear(to);
    if (FAILED(hr)) return hr;
    to->vt = VT_BSTR;
    to->bstrVal = nullptr;
    return S_OK;
  }
  // VariantCopy also clears to before copying; the const_cast only suits its non-const parameter,
  // as the source is not changed.
  return ::VariantCopy(to, const_cast<VARIANT*>(&from));
}

// The vector does not free BSTRs when it is cleared, so each value is cleared before the drives
// go.
void ClearDrives() {
  for (Drive& drive : GetState().drives) {
    for (Property& property : drive.properties) ::VariantClear(&property.value);
  }
  GetState().drives.clear();
}

// Counts the live objects, and writes the journal line when one goes.
class Counted {
 public:
  // what names the object in its release line, e.g. "drive 2" gives "release drive 2".
  explicit Counted(std::wstring what) : what_(std::move(what)) {
    ::InterlockedIncrement(&g_live_objects);
  }
  // The release line is written before the count falls, so a test that sees the count drop finds
  // the line already there.
  virtual ~Counted() {
    Note(L"release " + what_);
    ::InterlockedDecrement(&g_live_objects);
  }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;

 private:
  const std::wstring what_;
};

// One drive object of the query's answer.
class DriveObject : public testing_util::ComObject<IWbemClassObject>,
                    public Counted {
 public:
  // index_ is the object's position in the drives as they stood when the enumerator made it; the
  // drive itself is looked up again on each Get.
  explicit DriveObject(size_t index)
      : Counted(L"drive " + std::to_wstring(index)), index_(index) {}

  HRESULT STDMETHODCALLTYPE Get(LPCWSTR name, LONG flags, VARIANT* value,
                                CIMTYPE* type, LONG* flavor) override {
    // E.g. Get(L"Name", 0, &v, nullptr, nullptr) on the first drive notes "Get drive 0 Name,0";
    // type and flavor are only noted as present, never filled.
    Note(L"Get drive " + std::to_wstring(index_) + L" " + OrNull(name) + L"," +
         std::to_wstring(flags) + (type ? L",type" : L"") +
         (flavor ? L",flavor" : L""));
    if (!name || !value) return WBEM_E_INVALID_PARAMETER;
    // The test may have changed its answer since: a drive gone has nothing.
    if (index_ >= GetState().drives.size()) return WBEM_E_NOT_FOUND;
    // Names match case-insensitively and the first match wins, so a repeated name shadows its
    // later entries.
    for (const Property& p : GetState().drives[index_].properties) {
      if (_wcsicmp(p.name.c_str(), name) != 0) continue;
      // A failing get_result is returned with value left untouched.
      if (FAILED(p.get_result)) return p.get_result;
      return CopyValue(value, p.value);
    }
    return WBEM_E_NOT_FOUND;
  }

  // Not asked by the product.
  HRESULT STDMETHODCALLTYPE GetQualifierSet(IWbemQualifierSet**) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE Put(LPCWSTR, LONG, VARIANT*, CIMTYPE) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE Delete(LPCWSTR) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE GetNames(LPCWSTR, LONG, VARIANT*,
                                     SAFEARRAY**) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE BeginEnumeration(LONG) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE Next(LONG, BSTR*, VARIANT*, CIMTYPE*,
                                 LONG*) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE EndEnumeration() override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE
  GetPropertyQualifierSet(LPCWSTR, IWbemQualifierSet**) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE Clone(IWbemClassObject**) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE GetObjectText(LONG, BSTR*) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE SpawnDerivedClass(LONG,
                                              IWbemClassObject**) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE SpawnInstance(LONG, IWbemClassObject**) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE CompareTo(LONG, IWbemClassObject*) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE GetPropertyOrigin(LPCWSTR, BSTR*) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE InheritsFrom(LPCWSTR) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE GetMethod(LPCWSTR, LONG, IWbemClassObject**,
                                      IWbemClassObject**) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE PutMethod(LPCWSTR, LONG, IWbemClassObject*,
                                      IWbemClassObject*) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DeleteMethod(LPCWSTR) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE BeginMethodEnumeration(LONG) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE NextMethod(LONG, BSTR*, IWbemClassObject**,
                                       IWbemClassObject**) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE EndMethodEnumeration() override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE
  GetMethodQualifierSet(LPCWSTR, IWbemQualifierSet**) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE GetMethodOrigin(LPCWSTR, BSTR*) override {
    return WBEM_E_NOT_SUPPORTED;
  }

 private:
  const size_t index_;
};

// Hands out the drive objects one by one; each is new and the caller's.
class DriveEnumerator : public testing_util::ComObject<IEnumWbemClassObject>,
                        public Counted {
 public:
  DriveEnumerator() : Counted(L"enumerator") {}

  HRESULT STDMETHODCALLTYPE Next(LONG timeout, ULONG count,
                                 IWbemClassObject** objects,
                                 ULONG* returned) override {
    // E.g. with two drives and count 1, the first two calls each return one object with
    // WBEM_S_NO_ERROR; the third returns none with WBEM_S_FALSE, as does every call after it.
    Note(L"Next " + std::to_wstring(timeout) + L"," + std::to_wstring(count));
    if (!objects || !returned) return WBEM_E_INVALID_PARAMETER;
    *returned = 0;
    ULONG given = 0;
    // Bounded by the current drive count, so drives removed by the test since the query end the
    // enumeration early.
    while (given < count && next_ < GetState().drives.size()) {
      objects[given++] = new DriveObject(next_++);
    }
    *returned = given;
    // A count of 0 returns WBEM_S_NO_ERROR with nothing written.
    return given == count ? WBEM_S_NO_ERROR : WBEM_S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE Reset() override { return WBEM_E_NOT_SUPPORTED; }
  HRESULT STDMETHODCALLTYPE NextAsync(ULONG, IWbemObjectSink*) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumWbemClassObject**) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE Skip(LONG, ULONG) override {
    return WBEM_E_NOT_SUPPORTED;
  }

 private:
  // Each enumerator keeps its own position, so each ExecQuery starts again from drive 0.
  size_t next_ = 0;
};

// The namespace connection. It takes proxy settings as a real one does, so
// CoSetProxyBlanket reaches it, and notes them.
class Services : public testing_util::ComObject<IWbemServices, IClientSecurity>,
                 public Counted {
 public:
  Services() : Counted(L"services") {}

  HRESULT STDMETHODCALLTYPE ExecQuery(const BSTR language, const BSTR query,
                                      LONG flags, IWbemContext* context,
                                      IEnumWbemClassObject** result) override {
    // Room for "0x", eight hex digits and the terminator.
    wchar_t hex[16] = {};
    swprintf(hex, 16, L"0x%X", static_cast<unsigned>(flags));
    // The query text is only noted, never parsed: any query gets the same drives. E.g. flags 48
    // are noted as 0x30.
    Note(L"ExecQuery " + OrNull(language) + L"," + OrNull(query) + L"," + hex +
         (context ? L",context" : L""));
    if (!result) return WBEM_E_INVALID_PARAMETER;
    *result = new DriveEnumerator();
    return WBEM_S_NO_ERROR;
  }

  // IClientSecurity
  HRESULT STDMETHODCALLTYPE SetBlanket(IUnknown*, DWORD authn_service,
                                       DWORD authz_service, OLECHAR* principal,
                                       DWORD authn_level, DWORD imp_level,
                                       void* auth_info,
                                       DWORD capabilities) override {
    // Only noted; the settings are not kept, and pointers appear only as present or absent, e.g.
    // "no principal".
    Note(L"SetBlanket " + std::to_wstring(authn_service) + L"," +
         std::to_wstring(authz_service) + L"," +
         (principal ? L"principal" : L"no principal") + L"," +
         std::to_wstring(authn_level) + L"," + std::to_wstring(imp_level) +
         L"," + (auth_info ? L"identity" : L"no identity") + L"," +
         std::to_wstring(capabilities));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QueryBlanket(IUnknown*, DWORD*, DWORD*, OLECHAR**,
                                         DWORD*, DWORD*, void**,
                                         DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CopyProxy(IUnknown*, IUnknown**) override {
    return E_NOTIMPL;
  }

  // Not asked by the product.
  HRESULT STDMETHODCALLTYPE OpenNamespace(const BSTR, LONG, IWbemContext*,
                                          IWbemServices**,
                                          IWbemCallResult**) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE CancelAsyncCall(IWbemObjectSink*) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE QueryObjectSink(LONG, IWbemObjectSink**) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE GetObject(const BSTR, LONG, IWbemContext*,
                                      IWbemClassObject**,
                                      IWbemCallResult**) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE GetObjectAsync(const BSTR, LONG, IWbemContext*,
                                           IWbemObjectSink*) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE PutClass(IWbemClassObject*, LONG, IWbemContext*,
                                     IWbemCallResult**) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE PutClassAsync(IWbemClassObject*, LONG,
                                          IWbemContext*,
                                          IWbemObjectSink*) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DeleteClass(const BSTR, LONG, IWbemContext*,
                                        IWbemCallResult**) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DeleteClassAsync(const BSTR, LONG, IWbemContext*,
                                             IWbemObjectSink*) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE CreateClassEnum(const BSTR, LONG, IWbemContext*,
                                            IEnumWbemClassObject**) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE CreateClassEnumAsync(const BSTR, LONG,
                                                 IWbemContext*,
                                                 IWbemObjectSink*) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE PutInstance(IWbemClassObject*, LONG, IWbemContext*,
                                        IWbemCallResult**) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE PutInstanceAsync(IWbemClassObject*, LONG,
                                             IWbemContext*,
                                             IWbemObjectSink*) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DeleteInstance(const BSTR, LONG, IWbemContext*,
                                           IWbemCallResult**) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DeleteInstanceAsync(const BSTR, LONG, IWbemContext*,
                                                IWbemObjectSink*) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE CreateInstanceEnum(
      const BSTR, LONG, IWbemContext*, IEnumWbemClassObject**) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE CreateInstanceEnumAsync(const BSTR, LONG,
                                                    IWbemContext*,
                                                    IWbemObjectSink*) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE ExecQueryAsync(const BSTR, const BSTR, LONG,
                                           IWbemContext*,
                                           IWbemObjectSink*) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE
  ExecNotificationQuery(const BSTR, const BSTR, LONG, IWbemContext*,
                        IEnumWbemClassObject**) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE ExecNotificationQueryAsync(
      const BSTR, const BSTR, LONG, IWbemContext*, IWbemObjectSink*) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE ExecMethod(const BSTR, const BSTR, LONG,
                                       IWbemContext*, IWbemClassObject*,
                                       IWbemClassObject**,
                                       IWbemCallResult**) override {
    return WBEM_E_NOT_SUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE ExecMethodAsync(const BSTR, const BSTR, LONG,
                                            IWbemContext*, IWbemClassObject*,
                                            IWbemObjectSink*) override {
    return WBEM_E_NOT_SUPPORTED;
  }
};

class Locator : public testing_util::ComObject<IWbemLocator>, public Counted {
 public:
  Locator() : Counted(L"locator") {}

  HRESULT STDMETHODCALLTYPE ConnectServer(const BSTR name_space,
                                          const BSTR user, const BSTR password,
                                          const BSTR locale, LONG flags,
                                          const BSTR authority,
                                          IWbemContext* context,
                                          IWbemServices** services) override {
    // The optional arguments collapse into one ",more" marker, so a test sees whether any was
    // passed but not which.
    const bool extras = user || password || locale || authority || context;
    // E.g. a call with only name_space ROOT\CIMV2 and flags 0 notes "ConnectServer ROOT\CIMV2,0".
    Note(L"ConnectServer " + OrNull(name_space) + L"," +
         std::to_wstring(flags) + (extras ? L",more" : L""));
    if (!services) return WBEM_E_INVALID_PARAMETER;
    *services = new Services();
    return WBEM_S_NO_ERROR;
  }
};

// DllGetClassObject answers through it while answering is set.
testing_util::StaticClassFactory<Locator> g_factory;

// The system's own locator, for processes that did not ask for the fake.
HRESULT RealClassObject(REFCLSID rclsid, REFIID riid, void** object) {
  // The full system path is used, so the real locator DLL is loaded rather than any file of that
  // name on the search path.
  wchar_t path[MAX_PATH] = {};
  const UINT length = ::GetSystemDirectoryW(path, MAX_PATH);
  // A length at or above MAX_PATH means the buffer was too small and path is incomplete.
  if (length == 0 || length >= MAX_PATH) return CLASS_E_CLASSNOTAVAILABLE;
  const std::wstring dll = std::wstring(path) + L"\\wbem\\wbemprox.dll";
  // The module is not freed afterwards, so the class object it returns keeps its code loaded.
  const HMODULE module = ::LoadLibraryW(dll.c_str());
  if (!module) return CLASS_E_CLASSNOTAVAILABLE;
  using GetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
  const auto get_class_object = reinterpret_cast<GetClassObject>(
      reinterpret_cast<void*>(::GetProcAddress(module, "DllGetClassObject")));
  if (!get_class_object) return CLASS_E_CLASSNOTAVAILABLE;
  // The real DLL's own export decides the outcome, including any error.
  return get_class_object(rclsid, riid, object);
}

}  // namespace

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID rclsid, REFIID riid,
                                            void** object) {
  // Any other class id is refused, whatever the state.
  if (!IsEqualCLSID(rclsid, CLSID_WbemLocator)) {
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  // The state belongs to this process, so a process whose test side never called FakeWmiBegin, or
  // has since called FakeWmiEnd, is handed the real locator.
  if (!GetState().answering) return RealClassObject(rclsid, riid, object);
  // The factory's own QueryInterface decides whether riid is served.
  return g_factory.QueryInterface(riid, object);
}

// Stays loaded: the test process holds it anyway.
extern "C" HRESULT WINAPI DllCanUnloadNow() { return S_FALSE; }

// The test's side. From now on this process's locators are fakes whose query
// returns no drive until FakeWmiAddDrive; the journal starts empty.
extern "C" void WINAPI FakeWmiBegin() {
  // Drives are cleared with their values freed before the journal restarts, so a new answer never
  // sees the last one's drives.
  ClearDrives();
  GetState().journal.clear();
  // Set last, after the state is empty, so a locator asked for from here on answers with no drives
  // until some are added.
  GetState().answering = true;
}

// Back to the real locator.
extern "C" void WINAPI FakeWmiEnd() {
  // The journal is kept, so the test can still read it after the fake stops answering.
  ClearDrives();
  GetState().answering = false;
}

// Appends a drive object to the query's answer.
extern "C" void WINAPI FakeWmiAddDrive() { GetState().drives.emplace_back(); }

// Gives the last drive object a property: Get answers get_result when it is
// a failure, else a copy of value.
extern "C" HRESULT WINAPI FakeWmiSetProperty(const wchar_t* name,
                                             const VARIANT* value,
                                             HRESULT get_result) {
  // Properties go to the last drive added, so FakeWmiAddDrive must come first; a null name or
  // value is refused with E_INVALIDARG and nothing is stored.
  if (GetState().drives.empty() || !name || !value) return E_INVALIDARG;
  Property property;
  property.name = name;
  property.get_result = get_result;
  ::VariantInit(&property.value);
  const HRESULT hr = CopyValue(&property.value, *value);
  // On failure the property is dropped and no drive changes.
  if (FAILED(hr)) return hr;
  // Moved in with its VARIANT; from here ClearDrives is what frees it.
  GetState().drives.back().properties.push_back(std::move(property));
  return S_OK;
}

// A line of the test's own in the journal, between the product's calls.
extern "C" void WINAPI FakeWmiNote(const wchar_t* line) { Note(OrNull(line)); }

// The journal, one line per call or release; valid until the next call.
extern "C" const wchar_t* WINAPI FakeWmiJournal() {
  // Rebuilt from scratch on each call; every line, the last included, ends in a newline, so two
  // notes a and b give "a\nb\n".
  std::wstring& text = GetState().journal_text;
  text.clear();
  for (const std::wstring& line : GetState().journal) text += line + L"\n";
  return text.c_str();
}

// Fake objects not yet released.
extern "C" LONG WINAPI FakeWmiLiveObjects() { return g_live_objects; }
