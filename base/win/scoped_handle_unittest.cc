#include "base/win/scoped_handle.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <thread>
#include <utility>

#include "base/win/scoped_com.h"

namespace base {
namespace win {
namespace {

bool IsOpen(HANDLE handle) {
  DWORD flags = 0;
  return ::GetHandleInformation(handle, &flags) != 0;
}

TEST(ScopedHandleTest, OwnsClosesMovesAndReleases) {
  HANDLE raw = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(raw);
  {
    ScopedHandle first(raw);
    EXPECT_TRUE(first.is_valid());
    ScopedHandle second(std::move(first));
    EXPECT_FALSE(first.is_valid());
    EXPECT_EQ(second.get(), raw);
    EXPECT_TRUE(IsOpen(raw));
  }
  EXPECT_FALSE(IsOpen(raw));

  ScopedHandle kept(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  HANDLE released = kept.release();
  EXPECT_FALSE(kept.is_valid());
  EXPECT_TRUE(IsOpen(released));
  ::CloseHandle(released);
}

TEST(ScopedHandleTest, NullAndInvalidHandleValueOwnNothing) {
  for (HANDLE none : {HANDLE(nullptr), INVALID_HANDLE_VALUE}) {
    ScopedHandle handle(none);
    EXPECT_FALSE(handle.is_valid());
    handle.reset();  // must not try to close either value
  }
  // What CreateFileW hands back for a file that is not there.
  ScopedHandle file(::CreateFileW(L"C:\\no\\such\\file", GENERIC_READ, 0,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(file.is_valid());
}

TEST(ScopedHandleTest, ReceiveFreesTheOldValueFirst) {
  ScopedHandle handle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  HANDLE old = handle.get();
  HANDLE* slot = handle.receive();
  EXPECT_FALSE(IsOpen(old));
  *slot = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_TRUE(handle.is_valid());
}

// A thread that already entered the multithreaded apartment is refused an
// STA and must not be uninitialised by the scope; a fresh thread gets one
// and leaves it again, so the next scope starts with S_OK once more.
TEST(ScopedCOMInitializerTest, BalancedOnEveryKindOfThread) {
  std::thread([] {
    {
      ScopedCOMInitializer com;
      EXPECT_EQ(com.hr(), S_OK);
      ScopedCOMInitializer nested;
      EXPECT_EQ(nested.hr(), S_FALSE);
    }
    ScopedCOMInitializer again;
    EXPECT_EQ(again.hr(), S_OK);
  }).join();

  std::thread([] {
    ASSERT_EQ(::CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    {
      ScopedCOMInitializer com;
      EXPECT_EQ(com.hr(), RPC_E_CHANGED_MODE);
    }
    // Still in the multithreaded apartment: the scope left it alone.
    EXPECT_EQ(::CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    ::CoUninitialize();
    ::CoUninitialize();
  }).join();
}

TEST(ScopedBstrTest, FreesAndReceives) {
  ScopedBstr text(::SysAllocString(L"ROOT\\CIMV2"));
  EXPECT_EQ(::SysStringLen(text.get()), 10u);
  BSTR* slot = text.receive();
  EXPECT_EQ(*slot, nullptr);
}

}  // namespace
}  // namespace win
}  // namespace base
