/*
 * Checks two things the viewer launch relies on: the stored viewer folder and the quoting of
 * command-line arguments. The folder tests compare ReadKduPath and StoreKduPath with the raw
 * registry bytes, which two helpers read and write directly. The launch test sends each argument
 * through the quoting and a splitter and expects it back unchanged.
 */
#include <gtest/gtest.h>

#include "Applications/Lumivet/KduPathSetting.h"
#include "Applications/Lumivet/ViewerLauncher.h"
#include "Platform/Files/Process.h"
#include "Platform/Registry/RegKey.h"

using namespace lumivet;

namespace {

const char* const kSettings = "Software\\Norwend\\Lumivet\\Settings";

// The stored value as the registry holds it: type and bytes; type REG_NONE when missing.
std::pair<DWORD, std::string> StoredKduPath() {
  CRegKey key;
  if (key.Open(HKEY_CURRENT_USER, kSettings, KEY_READ) != ERROR_SUCCESS) return {REG_NONE, {}};
  char buffer[4096];
  DWORD type = REG_NONE;
  // Goes in as the size of the buffer and comes back as the number of bytes stored, so the
  // returned string keeps a terminating zero if there is one.
  ULONG bytes = sizeof buffer;
  if (key.QueryValue("KduPath", &type, buffer, &bytes) != ERROR_SUCCESS) return {REG_NONE, {}};
  return {type, std::string(buffer, bytes)};
}

// Void because gtest's ASSERT macros return from the function they stand in; a failure here ends
// this helper, not the test that called it.
void StoreRaw(DWORD type, const std::string& bytes) {
  CRegKey key;
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kSettings), ERROR_SUCCESS);
  ASSERT_EQ(key.SetValue("KduPath", type, bytes.data(), static_cast<ULONG>(bytes.size())), ERROR_SUCCESS);
}

}  // namespace

TEST(KduPathSetting, StoredWithItsTerminatingZeroAndReadBack) {
  ASSERT_TRUE(StoreKduPath("/opt/viewer tools/"));
  // The path has 18 characters. The explicit length of 19 takes in the zero, at which a plain
  // literal conversion would stop.
  EXPECT_EQ(StoredKduPath(), std::make_pair(REG_SZ, std::string("/opt/viewer tools/\0", 19)));
  EXPECT_EQ(ReadKduPath(), "/opt/viewer tools/");
}

TEST(KduPathSetting, ReadsStringsWithOrWithoutZeroAndFallsBackForUnusableValues) {
  const struct {
    DWORD type;
    std::string bytes;
    QString folder;
  } cases[] = {
      {REG_SZ, "C:\\Viewer\\", "C:\\Viewer\\"},  // stored without its zero by older versions
      {REG_SZ, std::string("C:\\Viewer\\\0", 11), "C:\\Viewer\\"},
      {REG_EXPAND_SZ, "C:\\Viewer\\", "C:\\Viewer\\"},
      {REG_SZ, std::string(519, 'a') + '\0', QString(519, 'a')},  // 520 bytes with the zero: still read
      {REG_SZ, std::string(520, 'a'), QString(520, 'a')},
      {REG_SZ, std::string(521, 'a'), ".\\"},  // longer than the 520 bytes read
      {REG_DWORD, std::string("\x01\x00\x00\x00", 4), ".\\"},
  };
  for (const auto& c : cases) {
    StoreRaw(c.type, c.bytes);
    EXPECT_EQ(ReadKduPath(), c.folder) << c.bytes.size();
  }
}

TEST(KduPathSetting, MissingValueGivesTheCurrentFolderAndStoresNothing) {
  EXPECT_EQ(ReadKduPath(), ".\\");
  EXPECT_EQ(StoredKduPath().first, REG_NONE);
}

TEST(ViewerLaunch, FileArgumentSurvivesTheWindowsParameterRulesAsOneArgument) {
  const std::string arguments[] = {
      ".\\Temp_5.JP2",
      "/tmp/viewer tools/Temp_1.JP2",
      "/tmp/say \"cheese\"/Temp_1.JP2",
      "C:\\Program Files\\Viewer\\",  // trailing backslash before the closing quote
      "/tmp/a\\\"b/c",
      "a\\\\\\\"b",
      "",
  };
  for (const std::string& argument : arguments) {
    const std::string quoted = QuoteWindowsArgument(argument);
    // Comparing with a one-element vector also covers the empty argument, which must come back as
    // one empty string and not vanish.
    EXPECT_EQ(ztc::files::SplitCommandLine(quoted), std::vector<std::string>{argument}) << quoted;
  }
  EXPECT_EQ(QuoteWindowsArgument(".\\Temp_5.JP2"), ".\\Temp_5.JP2");  // nothing to quote
  EXPECT_EQ(QuoteWindowsArgument("a b"), "\"a b\"");
  EXPECT_EQ(ViewerProgram(".\\"), ".\\kdu_show.exe");
}
