#include "Filters/Ostrelle/NetHostName.h"

#include <gtest/gtest.h>

TEST(NetHostName, TakesTheTextAfterTheLastBackslashAndDropsTheAsfSuffix) {
  struct Case {
    std::u16string name;
    std::string host;
  } cases[] = {
      {u"127.0.0.1", "127.0.0.1"},
      {u"C:\\streams\\sender-host.asf", "sender-host"},
      {u"C:\\streams\\sender-host.ASF", "sender-host.ASF"},  // the suffix is compared case-sensitively
      {u"folder\\", ""},
      {u"host.asf", "host"},
      {u".asf", ""},
      {u"asf", "asf"},
  };
  for (const Case& c : cases) EXPECT_EQ(HostNameFromLoadName(c.name), c.host) << c.host;
}

TEST(NetHostName, NarrowsEveryNonZeroByteOfTheWideStorage) {
  // U+4142 is stored as 42 41: both bytes become characters, low byte first.
  EXPECT_EQ(HostNameFromLoadName(u"a\u4142b"), "aBAb");
  EXPECT_EQ(HostNameFromLoadName(u"x\u0100y"), std::string("x\x01y"));
}
