/*
 * Checks the conversions between UTF-8 and UTF-16 OLE strings, and the length and ownership rules
 * of BSTR and task memory strings.
 */
#include "Platform/Com/OleString.h"

#include <gtest/gtest.h>

#include "Platform/Com/ComApi.h"

namespace {

// The conversions themselves are tested with the base library; here the OLE string forms.
TEST(OleString, ConvertsBothWays) {
  // Seven bytes become four units: two bytes make one, one makes one, and four make a surrogate
  // pair.
  EXPECT_EQ(com::ToOleString("\xC3\xA9t\xF0\x9F\x98\x80"), u"\u00E9t\U0001F600");
  EXPECT_EQ(com::ToUtf8(u"\u00E9t\U0001F600"), "\xC3\xA9t\xF0\x9F\x98\x80");
  // The pointer forms stop at the first zero, so the c is not seen.
  const OLECHAR zeroInside[] = u"ab\0c";
  EXPECT_EQ(com::ToUtf8(static_cast<LPCOLESTR>(zeroInside)), "ab");
  EXPECT_EQ(com::OleLength(zeroInside), 2u);
  EXPECT_EQ(com::ToUtf8(static_cast<LPCOLESTR>(nullptr)), "");
  EXPECT_EQ(com::OleLength(nullptr), 0u);
}

TEST(OleString, BstrKeepsItsLength) {
  BSTR text = SysAllocString(u"NRW");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 3u);
  EXPECT_EQ(SysStringByteLen(text), 6u);
  EXPECT_EQ(std::u16string(text), u"NRW");
  SysFreeString(text);
  // The length is stored, not searched for, so the inner zero counts and the terminator sits at
  // index 3.
  BSTR withZero = SysAllocStringLen(u"a\0b", 3);
  EXPECT_EQ(SysStringLen(withZero), 3u);
  EXPECT_EQ(withZero[3], 0);
  SysFreeString(withZero);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
  LPOLESTR copy = com::CoTaskMemString(u"name");
  EXPECT_EQ(std::u16string(copy), u"name");
  CoTaskMemFree(copy);
}

}  // namespace
