#include "Platform/Base/Utf16.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf16, ConvertsBothWays) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"", u""},
      {"C:\\Temp\\a.bin", u"C:\\Temp\\a.bin"},
      {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},  // a surrogate pair
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ztc::Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(ztc::Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
  }
}

TEST(Utf16, DamagedInputBecomesReplacementCharacters) {
  // One replacement character per bad byte or lone surrogate, nothing read beyond the end.
  EXPECT_EQ(ztc::Utf8ToUtf16("a\xC3"), u"a\uFFFD");
  EXPECT_EQ(ztc::Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");            // overlong
  EXPECT_EQ(ztc::Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
  EXPECT_EQ(ztc::Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

}  // namespace
