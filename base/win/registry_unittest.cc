// RegKey against the real registry of the test prefix, under a key of its
// own per case.
#include "base/win/registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/helpers/test_util.h"

namespace base {
namespace win {
namespace {

class RegKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(key_.Create(HKEY_CURRENT_USER, subkey_.c_str(), KEY_ALL_ACCESS),
              ERROR_SUCCESS);
  }

  // Stores the units as they are: no terminator is added.
  void SetRaw(const wchar_t* name, DWORD type, const std::wstring& units) {
    ASSERT_EQ(
        ::RegSetValueExW(key_.Handle(), name, 0, type,
                         reinterpret_cast<const BYTE*>(units.data()),
                         static_cast<DWORD>(units.size() * sizeof(wchar_t))),
        ERROR_SUCCESS);
  }
  void SetString(const wchar_t* name, DWORD type, const std::wstring& text) {
    SetRaw(name, type, text + L'\0');
  }

  // Removed after the case, with its parent when no other case uses it.
  const testing_util::ScopedRegistryKey scoped_key_{
      HKEY_CURRENT_USER, L"Software\\StovrelRegKeyTest"};
  const std::wstring subkey_ = scoped_key_.subkey();
  // Values are written with the system's own calls, not RegKey's: the key
  // is only held open here.
  RegKey key_;
};

TEST_F(RegKeyTest, ReadsStringsAsStoredOrExpanded) {
  testing_util::ScopedEnvironment env;
  ASSERT_TRUE(env.Set(L"STOVREL_REGKEY_TEST", L"abc"));
  const std::wstring long_part(600, L'x');
  ASSERT_TRUE(env.Set(L"STOVREL_REGKEY_LONG", long_part.c_str()));

  struct Case {
    const wchar_t* name;
    DWORD type;
    std::wstring stored;
    bool terminated;
    LONG result;
    std::wstring expected;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {L"plain", REG_SZ, L"2.3.4", true, ERROR_SUCCESS, L"2.3.4"},
      {L"empty", REG_SZ, L"", true, ERROR_SUCCESS, L""},
      {L"unterminated", REG_SZ, L"1.0", false, ERROR_SUCCESS, L"1.0"},
      // A plain string keeps its %...% as it is.
      {L"plain_percent", REG_SZ, L"%STOVREL_REGKEY_TEST%", true, ERROR_SUCCESS,
       L"%STOVREL_REGKEY_TEST%"},
      {L"expand", REG_EXPAND_SZ, L"%STOVREL_REGKEY_TEST%\\9", true,
       ERROR_SUCCESS, L"abc\\9"},
      // 1023 units and the terminator fill the buffer exactly.
      {L"longest", REG_SZ, std::wstring(1023, L'v'), true, ERROR_SUCCESS,
       std::wstring(1023, L'v')},
      {L"too_long", REG_SZ, std::wstring(1024, L'v'), true, ERROR_MORE_DATA,
       L"old"},
      {L"too_long_unterminated", REG_SZ, std::wstring(1024, L'v'), false,
       ERROR_MORE_DATA, L"old"},
      // Short as stored, too long once expanded.
      {L"expands_too_long", REG_EXPAND_SZ,
       L"%STOVREL_REGKEY_LONG%%STOVREL_REGKEY_LONG%", true, ERROR_MORE_DATA,
       L"old"},
  };
  // clang-format on
  for (const Case& c : cases) {
    if (c.terminated) {
      SetString(c.name, c.type, c.stored);
    } else {
      SetRaw(c.name, c.type, c.stored);
    }
  }

  RegKey key(HKEY_CURRENT_USER, subkey_.c_str(), KEY_READ);
  ASSERT_TRUE(key.Valid());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::wstring value = L"old";
    EXPECT_EQ(key.ReadValue(c.name, &value), c.result);
    EXPECT_EQ(value, c.expected);
  }
}

TEST_F(RegKeyTest, OtherTypesAndMissingValuesLeaveOutputAlone) {
  const DWORD number = 234;
  ASSERT_EQ(
      ::RegSetValueExW(key_.Handle(), L"dword", 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&number), sizeof(number)),
      ERROR_SUCCESS);
  SetString(L"multi", REG_MULTI_SZ, std::wstring(L"a\0b\0", 4));

  RegKey key(HKEY_CURRENT_USER, subkey_.c_str(), KEY_READ);
  for (const wchar_t* name : {L"dword", L"multi", L"absent"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
    std::wstring value = L"old";
    EXPECT_NE(key.ReadValue(name, &value), ERROR_SUCCESS);
    EXPECT_EQ(value, L"old");
  }
}

TEST_F(RegKeyTest, MissingKeyIsNotValidAndReadsNothing) {
  SetString(L"DisplayVersion", REG_SZ, L"2.3.4");
  RegKey key;
  EXPECT_EQ(
      key.Open(HKEY_CURRENT_USER, (subkey_ + L"\\absent").c_str(), KEY_READ),
      ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(key.Valid());
  std::wstring value = L"old";
  EXPECT_NE(key.ReadValue(L"DisplayVersion", &value), ERROR_SUCCESS);
  EXPECT_EQ(value, L"old");

  // The same object opens a key that exists afterwards.
  EXPECT_EQ(key.Open(HKEY_CURRENT_USER, subkey_.c_str(), KEY_READ),
            ERROR_SUCCESS);
  EXPECT_EQ(key.ReadValue(L"DisplayVersion", &value), ERROR_SUCCESS);
  EXPECT_EQ(value, L"2.3.4");
}

}  // namespace
}  // namespace win
}  // namespace base
