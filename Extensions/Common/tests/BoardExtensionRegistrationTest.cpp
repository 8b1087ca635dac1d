// The registration keys of an extension with a property page, and their removal.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Extensions/Common/BoardExtensionRegistration.h"
#include "Include/BoardProperties.h"
#include "Platform/Registry/Registry.h"

namespace {
bool g_refusePageKeys = false;
}  // namespace

// A registry whose MediaSets keys take no new subkeys, as one whose access rights protect them: the test
// program's own RegCreateKeyEx stands in front of the registry library's and passes everything else on.
LSTATUS RegCreateKeyEx(HKEY hKey, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                       REGSAM samDesired, const void* securityAttributes, PHKEY result, LPDWORD disposition) {
  using Function = LSTATUS (*)(HKEY, LPCSTR, DWORD, LPSTR, DWORD, REGSAM, const void*, PHKEY, LPDWORD);
  static const auto library =
      reinterpret_cast<Function>(dlsym(RTLD_NEXT, "_Z14RegCreateKeyExP6HKEY__PKcjPcjjPKvPS0_Pj"));
  if (g_refusePageKeys && subKey != nullptr && std::strstr(subKey, "\\PropertyPages\\") != nullptr)
    return ERROR_ACCESS_DENIED;
  return library(hKey, subKey, reserved, keyClass, options, samDesired, securityAttributes, result,
                 disposition);
}

namespace {

// {900C2204-7716-49C4-BE4F-419B5B034F54}
constexpr CLSID kPage = {0x900C2204, 0x7716, 0x49C4, {0xBE, 0x4F, 0x41, 0x9B, 0x5B, 0x03, 0x4F, 0x54}};
// A page class is given, so registration and removal also go through the MediaSets branch.
const BoardExtension kExtension = {&KSPROPSETID_CaptureBoard, "Handler", &kPage, "Page"};

// The GUIDs are written out instead of being formatted by the code under test, so an error in the
// formatting would show.
const std::string kSetKey =
    "System\\CurrentControlSet\\Control\\MediaSets\\{FDF9B861-C2B6-4014-A676-F01AB361BE32}";
const std::string kPagesKey = kSetKey + "\\PropertyPages";
const std::string kPageKey = kPagesKey + "\\{900C2204-7716-49C4-BE4F-419B5B034F54}";
const std::string kHandlerKey =
    "System\\CurrentControlSet\\Control\\MediaInterfaces\\{FDF9B861-C2B6-4014-A676-F01AB361BE32}";

// The callback is a plain function pointer and cannot carry state, so its result and its call
// count are globals.
HRESULT g_classesResult = S_OK;
int g_classCalls = 0;
// Ignores its argument: registering and unregistering both add to the same count.
HRESULT RegisterClasses(BOOL) {
  ++g_classCalls;
  return g_classesResult;
}

// Opens without creating, so the check itself cannot bring the key into being.
bool KeyExists(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Sets size to the stored byte count, including the terminating zero. If the key is missing, the
// text is empty and size stays 256.
std::string DefaultValue(const std::string& path, DWORD* size) {
  HKEY key = nullptr;
  char text[256] = {};
  *size = sizeof(text);
  DWORD type = 0;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), size);
  RegCloseKey(key);
  return type == REG_SZ ? text : "";
}

class BoardExtensionRegistration : public ::testing::Test {
 protected:
  void SetUp() override {
    g_classesResult = S_OK;
    g_classCalls = 0;
    g_refusePageKeys = false;
  }
  void TearDown() override { g_refusePageKeys = false; }
};

TEST_F(BoardExtensionRegistration, PageAndHandlerKeysAreWrittenOnceAndRemovedWithTheirEmptyParents) {
  // The second round registers over keys that already exist and must leave the same values.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(RegisterBoardExtension(kExtension, RegisterClasses), S_OK);
    DWORD size = 0;
    EXPECT_EQ(DefaultValue(kPageKey, &size), "Page");
    EXPECT_EQ(size, 5u);  // with the terminating zero
    EXPECT_EQ(DefaultValue(kHandlerKey, &size), "Handler");
    EXPECT_EQ(size, 8u);
  }
  EXPECT_EQ(g_classCalls, 2);

  ASSERT_EQ(UnregisterBoardExtension(kExtension, RegisterClasses), S_OK);
  // Two calls came from the registrations and the third from the removal.
  EXPECT_EQ(g_classCalls, 3);
  EXPECT_FALSE(KeyExists(kPageKey));
  // The parent keys go because the page was their only entry.
  EXPECT_FALSE(KeyExists(kPagesKey));
  EXPECT_FALSE(KeyExists(kSetKey));
  EXPECT_FALSE(KeyExists(kHandlerKey));

  // Removing again reports the missing handler key and creates nothing on the way.
  EXPECT_EQ(UnregisterBoardExtension(kExtension, RegisterClasses), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(KeyExists(kSetKey));
}

TEST_F(BoardExtensionRegistration, PagesOfOthersUnderTheSameSetStay) {
  ASSERT_EQ(RegisterBoardExtension(kExtension, RegisterClasses), S_OK);
  HKEY key = nullptr;
  // A second page keeps PropertyPages from being deleted, which in turn keeps the set's key.
  const std::string otherPage = kPagesKey + "\\{11111111-2222-3333-4444-555555555555}";
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, otherPage.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // Still succeeds, because the outcome of the page cleanup is not reported and the handler key
  // lies in a separate branch.
  ASSERT_EQ(UnregisterBoardExtension(kExtension, RegisterClasses), S_OK);
  EXPECT_FALSE(KeyExists(kPageKey));
  EXPECT_TRUE(KeyExists(otherPage));
  EXPECT_FALSE(KeyExists(kHandlerKey));
}

TEST_F(BoardExtensionRegistration, ClassRegistrationFailureEndsRegistrationBeforeAnyKey) {
  g_classesResult = SELFREG_E_CLASS;
  EXPECT_EQ(RegisterBoardExtension(kExtension, RegisterClasses), SELFREG_E_CLASS);
  // The class step comes first and its error returns at once, so neither branch is touched.
  EXPECT_FALSE(KeyExists(kSetKey));
  EXPECT_FALSE(KeyExists(kHandlerKey));
}

// The handler is registered all the same, but the registration reports the page key it could not write:
// without it the proxy offers no page.
TEST_F(BoardExtensionRegistration, APageKeyThatCannotBeWrittenIsReported) {
  g_refusePageKeys = true;
  EXPECT_EQ(RegisterBoardExtension(kExtension, RegisterClasses), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(KeyExists(kPageKey));
  DWORD size = 0;
  EXPECT_EQ(DefaultValue(kHandlerKey, &size), "Handler");
  // An extension without a page has no page key to write.
  const BoardExtension withoutPage = {&KSPROPSETID_CaptureBoard, "Handler", nullptr, nullptr};
  EXPECT_EQ(RegisterBoardExtension(withoutPage, RegisterClasses), S_OK);
}

}  // namespace
