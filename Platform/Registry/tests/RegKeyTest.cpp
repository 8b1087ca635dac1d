/*
 * Exercises the key wrapper's typed setters and getters through two objects on the same key, one
 * with full use and one opened for reading. What the first stores, the second must read at once,
 * under names in another case.
 */
#include "Platform/Registry/RegKey.h"

#include <gtest/gtest.h>

namespace {

TEST(CRegKey, TypedAccess) {
  CRegKey key;
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Norwend\\Hallovar\\Settings"), ERROR_SUCCESS);
  EXPECT_EQ(key.SetDWORDValue("Mode", 5), ERROR_SUCCESS);
  EXPECT_EQ(key.SetStringValue("Dest", "C:\\out.bin"), ERROR_SUCCESS);
  const BYTE record[4] = {0, 0, 5, 3};
  EXPECT_EQ(key.SetBinaryValue("Rec", record, sizeof record), ERROR_SUCCESS);

  CRegKey again;
  ASSERT_EQ(again.Open(HKEY_CURRENT_USER, "software\\norwend\\hallovar\\settings", KEY_READ), ERROR_SUCCESS);
  DWORD mode = 0;
  EXPECT_EQ(again.QueryDWORDValue("MODE", mode), ERROR_SUCCESS);
  EXPECT_EQ(mode, 5u);
  // A string is not converted to a number; the getter refuses the stored type.
  EXPECT_EQ(again.QueryDWORDValue("Dest", mode), ERROR_INVALID_DATA);
  char text[32];
  ULONG chars = sizeof text;
  EXPECT_EQ(again.QueryStringValue("Dest", text, &chars), ERROR_SUCCESS);
  EXPECT_STREQ(text, "C:\\out.bin");
  // The count includes the zero: ten characters and one more make 11.
  EXPECT_EQ(chars, 11u);
  // The count is both capacity in and length out, so it is set again before a call.
  chars = 4;
  EXPECT_EQ(again.QueryStringValue("Dest", text, &chars), ERROR_MORE_DATA);
  EXPECT_EQ(again.QueryStringValue("Mode", text, &chars), ERROR_INVALID_DATA);
  BYTE back[8];
  ULONG bytes = sizeof back;
  EXPECT_EQ(again.QueryBinaryValue("Rec", back, &bytes), ERROR_SUCCESS);
  EXPECT_EQ(bytes, 4u);
  EXPECT_EQ(again.SetDWORDValue("Mode", 1), ERROR_ACCESS_DENIED);

  // A string stored without its zero (as some writers do) still reads as a string.
  ASSERT_EQ(key.SetValue("Bare", REG_SZ, "abc", 3), ERROR_SUCCESS);
  chars = sizeof text;
  EXPECT_EQ(again.QueryStringValue("Bare", text, &chars), ERROR_SUCCESS);
  EXPECT_STREQ(text, "abc");

  EXPECT_EQ(key.Create(key, "Sub\\Deeper"), ERROR_SUCCESS);  // replaces the held key
  key.Close();
  EXPECT_EQ(again.RecurseDeleteKey("Sub"), ERROR_SUCCESS);
  EXPECT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\Norwend\\Hallovar\\Settings\\Sub"), ERROR_FILE_NOT_FOUND);
  // After Close and a failed Open the wrapper holds no key.
  EXPECT_EQ(static_cast<HKEY>(key), nullptr);
}

}  // namespace
