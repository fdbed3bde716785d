#ifndef TESTING_SCOPED_ENVIRONMENT_VARIABLE_H_
#define TESTING_SCOPED_ENVIRONMENT_VARIABLE_H_

#include <windows.h>

#include <string>

namespace testing_util {

// Sets an environment variable of this process (null: removes it) for the
// owner's lifetime, then puts back what was there before, "not set"
// included, whatever the test set it to meanwhile. Programs started
// meanwhile inherit it.
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(const wchar_t* name, const wchar_t* value)
      : name_(name) {
    // The size with the terminator; 0 when the variable is not set.
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size > 0) {
      std::wstring old(size, L'\0');
      const DWORD length = ::GetEnvironmentVariableW(name, old.data(), size);
      had_value_ = length < size;
      old.resize(length);
      old_value_ = old;
    }
    ::SetEnvironmentVariableW(name, value);
  }
  ~ScopedEnvironmentVariable() {
    ::SetEnvironmentVariableW(name_.c_str(),
                              had_value_ ? old_value_.c_str() : nullptr);
  }
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) =
      delete;

 private:
  const std::wstring name_;
  bool had_value_ = false;
  std::wstring old_value_;
};

}  // namespace testing_util

#endif  // TESTING_SCOPED_ENVIRONMENT_VARIABLE_H_
