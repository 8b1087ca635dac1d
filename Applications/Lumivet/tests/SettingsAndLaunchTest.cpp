#include <gtest/gtest.h>

#include <filesystem>

#include "Applications/Lumivet/KduPathSetting.h"
#include "Applications/Lumivet/LumivetPlatform.h"
#include "Applications/Lumivet/SettingsKey.h"
#include "Applications/Lumivet/ViewerLauncher.h"

using namespace lumivet;

namespace {

std::optional<RegistryValue> StoredKduPath() {
  SettingsKey key;
  EXPECT_TRUE(key.Create());
  return key.QueryValue("KduPath", 4096);
}

void StoreRaw(DWORD type, const std::string& bytes) {
  SettingsKey key;
  ASSERT_TRUE(key.Create());
  ASSERT_TRUE(key.SetValue("KduPath", type, reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<DWORD>(bytes.size())));
}

}  // namespace

TEST(KduPathSetting, StoredWithItsTerminatingZeroAndReadBack) {
  ASSERT_TRUE(StoreKduPath("/opt/kakadu tools/"));
  const auto stored = StoredKduPath();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->type, REG_SZ);
  const std::string expected("/opt/kakadu tools/\0", 19);
  EXPECT_EQ(std::string(stored->data.begin(), stored->data.end()), expected);
  EXPECT_EQ(ReadKduPath(), "/opt/kakadu tools/");
}

TEST(KduPathSetting, ReadsStringsWithOrWithoutZeroAndFallsBackForUnusableValues) {
  const struct {
    DWORD type;
    std::string bytes;
    const char* folder;
  } cases[] = {
      {REG_SZ, "C:\\Viewer\\", "C:\\Viewer\\"},  // stored without its zero by older versions
      {REG_SZ, std::string("C:\\Viewer\\\0", 11), "C:\\Viewer\\"},
      {REG_SZ, std::string(519, 'a') + '\0', nullptr},  // 520 bytes with the zero: still read
      {REG_SZ, std::string(521, 'a'), ".\\"},           // longer than the 520 bytes read
      {REG_DWORD, std::string("\x01\x00\x00\x00", 4), ".\\"},
  };
  for (const auto& c : cases) {
    StoreRaw(c.type, c.bytes);
    const QString expected = c.folder ? QString(c.folder) : QString(519, 'a');
    EXPECT_EQ(ReadKduPath(), expected) << c.bytes.size();
  }
}

TEST(KduPathSetting, MissingValueGivesTheCurrentFolderAndStoresNothing) {
  EXPECT_EQ(ReadKduPath(), ".\\");
  EXPECT_FALSE(StoredKduPath());
}

TEST(ViewerLaunch, FileArgumentSurvivesTheWindowsParameterRules) {
  const std::string arguments[] = {
      ".\\Temp_5.JP2",
      "/tmp/kdu tools/Temp_1.JP2",
      "/tmp/say \"cheese\"/Temp_1.JP2",
      "C:\\Program Files\\Viewer\\",  // trailing backslash before the closing quote
      "/tmp/a\\\"b/c",
      "a\\\\\\\"b",
      "",
  };
  for (const std::string& argument : arguments) {
    const std::string quoted = QuoteWindowsArgument(argument);
    EXPECT_EQ(platform::SplitWindowsParameters(quoted), std::vector<std::string>{argument}) << quoted;
  }
  EXPECT_EQ(QuoteWindowsArgument(".\\Temp_5.JP2"), ".\\Temp_5.JP2");
  EXPECT_EQ(QuoteWindowsArgument("a b"), "\"a b\"");
}

TEST(ViewerLaunch, WindowsParameterStringSplitsAsWindowsDoes) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"a b\tc", {"a", "b", "c"}},
      {"\"a b\" c", {"a b", "c"}},
      {"a\\\\\\b", {"a\\\\\\b"}},
      {"a\\\\\\\"b", {"a\\\"b"}},
      {"a\\\\\"b c\"", {"a\\b c"}},
      {"\"\"", {""}},
      {"  ", {}},
  };
  for (const auto& [line, expected] : cases)
    EXPECT_EQ(platform::SplitWindowsParameters(line), expected) << line;
}

TEST(ViewerLaunch, WindowsPathsMapToNativeOnes) {
  EXPECT_EQ(platform::ToNativePath(".\\Temp_5.JP2"), "./Temp_5.JP2");
  EXPECT_EQ(platform::ToNativePath("/tmp/odd\\name/x"), "/tmp/odd\\name/x");
  EXPECT_EQ(platform::ToNativePath("C:\\img\\a.bin"),
            (std::filesystem::path(std::getenv("ZTC_SYSTEM_ROOT")) / "c" / "img/a.bin").string());
  EXPECT_EQ(ViewerProgram(".\\"), ".\\kdu_show.exe");
}
