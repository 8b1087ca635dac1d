/*
 * Checks the settings helpers, hex conversion, log writer and module-state switch by their visible
 * effects. The registry tests store values through the library's setters or directly through the
 * key, read them with the library's getters, then look at the stored type and bytes, so that both
 * the answer and what stays in the registry are covered. The log test expects exactly three lines
 * in the file, so nothing may have logged there before it; the module-state test also logs and
 * comes after it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "Libraries/Zentrox/ModuleState.h"
#include "Libraries/Zentrox/Zentrox.h"
#include "Libraries/Zentrox/ZentroxApp.h"
#include "Platform/Testing/TestEnvironment.h"

namespace {

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(key_.Create(HKEY_CURRENT_USER, "Software\\Norwend\\Tester\\Settings"), ERROR_SUCCESS);
  }
  // The stored value: type and bytes.
  std::pair<DWORD, std::vector<BYTE>> Stored(const char* name) {
    DWORD type = REG_NONE;
    ULONG bytes = 0;
    // The query without a buffer fetches just type and size; a missing value comes back as
    // REG_NONE with no bytes.
    if (key_.QueryValue(name, &type, nullptr, &bytes) != ERROR_SUCCESS) return {REG_NONE, {}};
    std::vector<BYTE> data(bytes);
    key_.QueryValue(name, &type, data.data(), &bytes);
    return {type, data};
  }
  std::vector<BYTE> Bytes(const char* text, bool withZero) {
    // The extra byte is the terminating zero of the text itself: "abc" gives 3 bytes, or 4 with
    // it.
    return std::vector<BYTE>(text, text + std::strlen(text) + (withZero ? 1 : 0));
  }
  CRegKey key_;
};

TEST_F(Settings, IntDefaultIsStoredAndReplacesAValueOfAnotherType) {
  // Nothing is stored yet, so the getter returns the default and also writes it, low byte first.
  EXPECT_EQ(GetSettingInt(key_, "Count", 42), 42);
  auto [type, data] = Stored("Count");
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(data, (std::vector<BYTE>{42, 0, 0, 0}));

  key_.SetStringValue("Named", "7");
  // A string is not converted, although "7" would parse: the default replaces it as a REG_DWORD.
  // The read with default 0 then still gives -3, which shows that the stored number is used.
  EXPECT_EQ(GetSettingInt(key_, "Named", -3), -3);
  EXPECT_EQ(Stored("Named").first, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(GetSettingInt(key_, "Named", 0), -3);

  SetSettingInt(key_, "Count", -2);
  EXPECT_EQ(GetSettingInt(key_, "Count", 0), -2);
}

// Strings are stored with their terminating zero, so what SetSettingStr writes reads back; strings stored
// without one (by older versions) read back too.
TEST_F(Settings, StringsRoundTripWithOrWithoutTerminatingZero) {
  SetSettingStr(key_, "Path", "C:\\tools\\");
  EXPECT_EQ(Stored("Path").second, Bytes("C:\\tools\\", true));
  QString out;
  GetSettingStr(key_, "Path", out, "default", 260);
  EXPECT_EQ(out, "C:\\tools\\");

  // Three bytes leave out the terminating zero, so the getter has to take the end of the text from
  // the stored size.
  key_.SetValue("Bare", REG_SZ, "abc", 3);
  GetSettingStr(key_, "Bare", out, "default", 260);
  EXPECT_EQ(out, "abc");

  // A value of no bytes is a present, empty string and must not bring in the default.
  key_.SetValue("Empty", REG_SZ, "", 0);
  GetSettingStr(key_, "Empty", out, "default", 260);
  EXPECT_EQ(out, "");

  // Seven bytes are the six characters and the zero. The variable name comes back unexpanded.
  key_.SetValue("Expand", REG_EXPAND_SZ, "%TEMP%", 7);
  GetSettingStr(key_, "Expand", out, "default", 260);
  EXPECT_EQ(out, "%TEMP%");
}

TEST_F(Settings, UnusableStringsGiveTheStoredDefault) {
  const std::string longText(300, 'a');
  struct Case {
    const char* name;
    DWORD type;
    std::vector<BYTE> data;
    // The limit includes room for the terminating zero: "abcd" without one does not fit a limit of
    // 4.
    DWORD maxChars;
  } cases[] = {
      {"Missing", REG_NONE, {}, 260},
      {"TooLong", REG_SZ, Bytes(longText.c_str(), true), 260},
      {"FillsBufferWithoutZero", REG_SZ, Bytes("abcd", false), 4},
      {"Binary", REG_BINARY, {1, 2, 0}, 260},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // REG_NONE marks the case in which no value exists beforehand.
    if (c.type != REG_NONE) key_.SetValue(c.name, c.type, c.data.data(), static_cast<ULONG>(c.data.size()));
    QString out;
    GetSettingStr(key_, c.name, out, "fallback", c.maxChars);
    EXPECT_EQ(out, "fallback");
    auto [type, data] = Stored(c.name);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(data, Bytes("fallback", true));
    // A different default tells the stored "fallback" from one merely returned by the first call.
    GetSettingStr(key_, c.name, out, "other", 260);
    EXPECT_EQ(out, "fallback");
  }
}

TEST_F(Settings, BinaryShorterValueFillsOnlyItsLengthLongerOneIsReplaced) {
  const BYTE stored[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  SetSettingBin(key_, "Record", stored, 8);
  // 0xEE shows which bytes the getter left alone, 0x11 those taken from the fallback.
  std::vector<BYTE> buffer(240, 0xEE);
  std::vector<BYTE> fallback(240, 0x11);
  GetSettingBin(key_, "Record", buffer.data(), 240, fallback.data(), 240);
  EXPECT_TRUE(std::equal(stored, stored + 8, buffer.begin()));
  EXPECT_TRUE(std::all_of(buffer.begin() + 8, buffer.end(), [](BYTE b) { return b == 0xEE; }));

  std::vector<BYTE> big(300, 0x22);
  SetSettingBin(key_, "Big", big.data(), 300);
  // 300 bytes exceed the buffer of 240, so the 16 fallback bytes are copied and stored instead.
  // Byte 16 still holds 0xEE because the first read wrote just 8 bytes.
  GetSettingBin(key_, "Big", buffer.data(), 240, fallback.data(), 16);
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.begin() + 16, [](BYTE b) { return b == 0x11; }));
  EXPECT_EQ(buffer[16], 0xEE);
  EXPECT_EQ(Stored("Big").second, std::vector<BYTE>(16, 0x11));

  key_.SetStringValue("Text", "x");
  // The string would fit into 4 bytes, so it is its type that gets it replaced.
  GetSettingBin(key_, "Text", buffer.data(), 4, fallback.data(), 4);
  EXPECT_EQ(Stored("Text").first, static_cast<DWORD>(REG_BINARY));
}

// A character that is no hex digit counts as 0 but keeps its place, so "12G45678" gives
// 0x12045678. Missing positions are zeros on the right, as in "1F", and a ninth character is
// ignored.
TEST(ConvertToHex, ReadsExactlyEightPositions) {
  struct Case {
    const char* text;
    DWORD value;
  } cases[] = {
      {"0000ffff", 0xFFFF},
      {"FFFFFFFF1", 0xFFFFFFFF},
      {"12G45678", 0x12045678},
      {"1F", 0x1F000000},
      {"", 0},
      {"deadBEEF", 0xDEADBEEF},
      {"0000001f", 0x1F},
      {"0X000001", 0x00000001},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertToHex(c.text), c.value) << c.text;
}

std::vector<std::string> LogLines() {
  // Binary mode keeps the carriage returns, which the search for line ends below relies on. Text
  // after the last line end is not returned.
  std::ifstream in(ztc::testing::WorkDir() / "VR_Error_Log.txt", std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  std::vector<std::string> lines;
  std::string text = all.str();
  for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

TEST(LogMessage, AppendsOneLinePerCallInBothForms) {
  LogMessage("QUELMAR", "Graph failed", false, 0x80004005);
  // The percent sign shows that the text is not taken as a format string.
  LogMessage(QString("Vessenor"), QString("100% done"), true, 0);
  LogMessage("X", "third", false, 0x1F);
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 3u);
  // The hour runs from 01 to 12. The code after the source name is upper-case hex without prefix
  // or padding, so 0x1F is logged as 1F.
  const std::string stamp = R"(\[\d\d-\d\d-\d{4} (0[1-9]|1[0-2]):[0-5]\d\])";
  EXPECT_TRUE(
      std::regex_match(lines[0], std::regex(stamp + R"(\[ERROR\]\[QUELMAR: 80004005\] Graph failed)")))
      << lines[0];
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(stamp + R"(\[NOTE\]\[Vessenor: 0\] 100% done)")))
      << lines[1];
  EXPECT_TRUE(std::regex_match(lines[2], std::regex(stamp + R"(\[ERROR\]\[X: 1F\] third)"))) << lines[2];
}

TEST(ModuleState, LibrarySeesItsOwnApplicationAndGivesTheCallersBack) {
  CWinApp program("Hallovar");
  program.SetRegistryKey("Norwend");
  EXPECT_EQ(zentrox::CurrentApp(), &program);
  {
    // The inner block ends the scope object's life before the next check, which is what brings the
    // caller's application back.
    zentrox::ModuleStateScope state(zentrox::LibraryModuleState());
    EXPECT_NE(zentrox::CurrentApp(), &program);
    EXPECT_EQ(zentrox::CurrentApp()->m_pszAppName, "Zentrox");
    EXPECT_EQ(zentrox::SettingsKeyPath(), "Software\\Norwend\\Zentrox\\Settings");
  }
  EXPECT_EQ(zentrox::CurrentApp(), &program);
  // Logging from outside the library must also leave the caller's application current.
  LogMessage("A", "b", true, 1);
  EXPECT_EQ(zentrox::CurrentApp(), &program);
}

}  // namespace
