#include "base/win/scoped_com.h"

#include <gtest/gtest.h>

namespace base {
namespace win {
namespace {

// QueryInterface of the interface an owner holds hands back the same
// pointer with a reference of its own. Reset to it, the owner keeps that
// reference and releases its old one: it still holds exactly one, and the
// object lives on.
TEST(ScopedComPtrTest, ResetToAnotherReferenceOfWhatItHolds) {
  ScopedComPtr<IStream> stream;
  ASSERT_EQ(::CreateStreamOnHGlobal(nullptr, TRUE, stream.receive()), S_OK);
  IStream* const object = stream.get();
  // The test's own reference, to read the count beside the owner's.
  ASSERT_EQ(object->AddRef(), 2u);

  IStream* again = nullptr;
  ASSERT_EQ(
      object->QueryInterface(IID_IStream, reinterpret_cast<void**>(&again)),
      S_OK);
  ASSERT_EQ(again, object);
  stream.reset(again);
  EXPECT_EQ(stream.get(), object);
  ULONG written = 0;
  EXPECT_EQ(stream->Write("abc", 3, &written), S_OK);
  EXPECT_EQ(written, 3u);
  // The owner's reference and the test's.
  EXPECT_EQ(object->AddRef(), 3u);
  EXPECT_EQ(object->Release(), 2u);

  stream.reset();
  // The test's reference was the last.
  EXPECT_EQ(object->Release(), 0u);
}

}  // namespace
}  // namespace win
}  // namespace base
