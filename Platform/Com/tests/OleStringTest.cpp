/*
 * Checks conversion between UTF-8 and 16-bit OLE text in both directions, the handling of damaged
 * input, and the length bookkeeping and freeing of BSTR and task-memory strings.
 */
#include "Platform/Com/OleString.h"

#include <gtest/gtest.h>

#include "Platform/Com/ComApi.h"

namespace {

TEST(OleString, ConvertsBothWays) {
  struct Case {
    std::string utf8;
    std::u16string ole;
  };
  const Case cases[] = {
      {"", u""},
      {"C:\\Temp\\a.bin", u"C:\\Temp\\a.bin"},
      {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},  // a surrogate pair
  };
  for (const auto& c : cases) {
    EXPECT_EQ(com::ToOleString(c.utf8), c.ole) << c.utf8;
    EXPECT_EQ(com::ToUtf8(c.ole), c.utf8) << c.utf8;
  }
  // Damaged input: one replacement character per bad byte or lone surrogate, nothing read beyond the end.
  EXPECT_EQ(com::ToOleString("a\xC3"), u"a\uFFFD");
  EXPECT_EQ(com::ToOleString("\xC0\xAF"), u"\uFFFD\uFFFD");            // overlong
  // The bytes decode to 0xD800, a surrogate that UTF-8 may not encode, so each of the three is
  // replaced.
  EXPECT_EQ(com::ToOleString("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
  EXPECT_EQ(com::ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(com::ToUtf8(static_cast<LPCOLESTR>(nullptr)), "");
}

TEST(OleString, BstrKeepsItsLength) {
  BSTR text = SysAllocString(u"NRW");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 3u);
  // Three 16-bit units of 2 bytes, terminating zero not counted.
  EXPECT_EQ(SysStringByteLen(text), 6u);
  EXPECT_EQ(std::u16string(text), u"NRW");
  SysFreeString(text);
  // The explicit length carries the text past the embedded zero, and a terminator is still added
  // at index 3.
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
