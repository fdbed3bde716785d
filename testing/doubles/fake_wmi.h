#ifndef TESTING_DOUBLES_FAKE_WMI_H_
#define TESTING_DOUBLES_FAKE_WMI_H_

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <utility>
#include <vector>

namespace testing_util {

// A property of a fake drive object: its value, or the failure Get answers.
struct WmiValue {
  VARTYPE type = VT_EMPTY;
  std::wstring text;       // VT_BSTR
  bool null_text = false;  // VT_BSTR without a string
  LONG number = 0;         // VT_I4
  HRESULT get_result = S_OK;
};
WmiValue WmiString(const wchar_t* text);
WmiValue WmiNullString();
WmiValue WmiNull();
WmiValue WmiInt(LONG number);
WmiValue WmiGetFails(HRESULT hr);

// A drive object of the query's answer: its properties by name.
using WmiDrive = std::vector<std::pair<std::wstring, WmiValue>>;

// The fake WMI locator (fake_wmi_locator.dll) registered in the prefix under
// the WbemLocator class id for as long as this object lives, answering in
// this process only: other processes that ask WMI meanwhile get the real
// locator through it. Wine's COM reads its classes from the machine's
// classes alone, so the registration there is changed and restored. Tests
// that use it take the CTest resource lock "wmi_locator_com".
class RegisteredFakeWmiLocator {
 public:
  RegisteredFakeWmiLocator();
  ~RegisteredFakeWmiLocator();
  RegisteredFakeWmiLocator(const RegisteredFakeWmiLocator&) = delete;
  RegisteredFakeWmiLocator& operator=(const RegisteredFakeWmiLocator&) = delete;

  bool ok() const { return ok_; }
  // The drive objects that each query returns from now on, in order; the
  // journal starts anew.
  bool Answer(const std::vector<WmiDrive>& drives);
  // What the locator and its objects were asked, and when each was
  // released, one line each.
  std::vector<std::wstring> Journal() const;
  // A line of the test's own in the journal.
  void Note(const wchar_t* line) const;
  // Fake objects not yet released.
  LONG LiveObjects() const;

 private:
  // fake_wmi_locator.dll's own functions for the test.
  HMODULE module_ = nullptr;
  void(WINAPI* begin_)() = nullptr;
  void(WINAPI* end_)() = nullptr;
  void(WINAPI* add_drive_)() = nullptr;
  HRESULT(WINAPI* set_property_)
  (const wchar_t* name, const VARIANT* value, HRESULT get_result) = nullptr;
  void(WINAPI* note_)(const wchar_t* line) = nullptr;
  const wchar_t*(WINAPI* journal_)() = nullptr;
  LONG(WINAPI* live_objects_)() = nullptr;
  std::wstring original_server_;
  bool registered_ = false;
  bool ok_ = false;
};

}  // namespace testing_util

#endif  // TESTING_DOUBLES_FAKE_WMI_H_
