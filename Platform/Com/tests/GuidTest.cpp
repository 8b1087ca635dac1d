/*
 * Checks that GUID text survives formatting and parsing, and that malformed text yields no value.
 */
#include <gtest/gtest.h>

#include "Platform/Com/Guid.h"

TEST(Guid, FormatsAndParsesRegistryForm) {
  const GUID g = {0xFDF9B861, 0xC2B6, 0x4014, {0xA6, 0x76, 0xF0, 0x1A, 0xB3, 0x61, 0xBE, 0x32}};
  EXPECT_EQ(com::GuidToString(g), "{FDF9B861-C2B6-4014-A676-F01AB361BE32}");
  EXPECT_EQ(com::GuidFromString("{fdf9b861-c2b6-4014-a676-f01ab361be32}"), g);
  EXPECT_EQ(com::GuidFromString("FDF9B861-C2B6-4014-A676-F01AB361BE32"), g);
}

TEST(Guid, RefusesMalformedText) {
  // Both braces may be absent, as tested above, but an opening one without its closing one is
  // refused.
  for (const char* text :
       {"", "{}", "{FDF9B861-C2B6-4014-A676-F01AB361BE3}", "{FDF9B861+C2B6-4014-A676-F01AB361BE32}",
        "{FDF9B861-C2B6-4014-A676-F01AB361BEZ2}", "{FDF9B861-C2B6-4014-A676-F01AB361BE32"}) {
    EXPECT_FALSE(com::GuidFromString(text).has_value()) << text;
  }
}
