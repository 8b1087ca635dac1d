// The five stream filter plug-ins as the registration tool registers and removes them: the filter entries
// read back with their names, merits and pins, the class keys of the filters and their settings pages, and
// removal of one plug-in leaving the others registered.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Com/ComApi.h"
#include "Platform/Com/Guid.h"
#include "Platform/Com/OleString.h"
#include "Platform/DirectShow/ClassFactoryTemplates.h"
#include "Platform/DirectShow/DirectShow.h"
#include "Platform/Formats/FormatGuids.h"
#include "Platform/Registry/Registry.h"
#include "Platform/Testing/TestEnvironment.h"

namespace {

using Types = std::vector<std::pair<GUID, GUID>>;

// Type pairs hold major type and subtype and are compared as a vector, so their order counts as
// well as their content.
struct ExpectedPin {
  bool output;
  Types types;
};

// What one plug-in should leave in the registry. pageClsid and pageName are either both set or
// both null, and pageName is read only when pageClsid is not null.
struct ExpectedFilter {
  const char* plugin;
  const char* clsid;
  std::u16string name;
  DWORD merit;
  std::vector<ExpectedPin> pins;
  const char* pageClsid;  // its settings page, or null
  const char* pageName;
};

// Bad text fails the test but still yields GUID_NULL, because ASSERT cannot be used in a function
// that returns a value.
GUID Guid(const char* text) {
  const std::optional<GUID> guid = com::GuidFromString(text);
  EXPECT_TRUE(guid.has_value()) << text;
  return guid.value_or(GUID_NULL);
}

const GUID kZt2j = FourCCSubtype(MAKEFOURCC('Z', 'T', '2', 'J'));

// Rows are registered and removed in this order, and the pins of a row are compared by index.
// GUID_NULL in a pair is expected literally in the entry; nothing here treats it as a wildcard.
std::vector<ExpectedFilter> Filters() {
  const Types any = {{GUID_NULL, GUID_NULL}};
  const Types anyVideo = {{MEDIATYPE_Video, GUID_NULL}};
  return {
      {"Vessenor.so",
       "{2F6B44CA-5AA5-4A4C-909A-1243ABB0FE65}",
       u"NRW Compressed Stream Render",
       0x200000,
       {{false, any}},
       "{E31D5A3A-25DE-4281-A9D1-A1473844AE2B}",
       "BinProp"},
      {"Maltrov.so",
       "{D561EF72-9015-4AA7-8203-EFAE4E578D94}",
       u"ASF JPEG2000 Handler",
       0x600000,
       {{false, {{MEDIATYPE_Video, kZt2j}, {MEDIATYPE_Video, MEDIASUBTYPE_YUY2}}}, {true, any}},
       nullptr,
       nullptr},
      {"Nasprel.so",
       "{853F6F2A-1C7A-4DE3-8AAF-530FB7094C9B}",
       u"NRW Net Stream Render",
       0x200000,
       {{false, any}},
       "{F3BDBC73-7E3D-47D0-AEF0-ECD82FA66B0B}",
       "NetProp"},
      {"Ostrelle.so",
       "{9222EA9A-9A1B-4157-8E9A-120CDAB8FCCE}",
       u"NRW Net Stream Source",
       0x200000,
       {{true, anyVideo}},
       nullptr,
       nullptr},
      {"Corrasin.so",
       "{D84CEA4B-00BD-4E54-ACC0-C735ED17A97C}",
       u"NRW Compressed Stream Source",
       0x200000,
       {{true, anyVideo}},
       nullptr,
       nullptr},
  };
}

// All five plug-ins export the same entry names, so the lookup goes through the module's own
// handle and RTLD_LOCAL keeps the symbols out of the global scope. The handle stays open, so a
// later call for the same file gets the module already loaded.
HRESULT CallPlugin(const char* plugin, const char* entry) {
  void* module = dlopen((ztc::testing::BinaryDir() / plugin).c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(module, nullptr) << dlerror();
  if (module == nullptr) return E_FAIL;
  auto function = reinterpret_cast<HRESULT (*)()>(dlsym(module, entry));
  EXPECT_NE(function, nullptr) << plugin << " has no " << entry;
  return function ? function() : E_FAIL;
}

// A string value (the default one for a null name), or nothing when the key or value is missing.
std::optional<std::string> ReadString(const std::string& path, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  char text[1024] = {};
  // At most 1023 of the 1024 bytes are filled, so the zeroed last byte ends the string even when
  // the stored value has no terminator.
  DWORD type = 0, size = sizeof text - 1;
  const LSTATUS status = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  // Closed before the status is looked at, so that both returns below leave no open key.
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  return std::string(text);
}

std::optional<dshow::RegisteredFilter> FindRegistered(const GUID& clsid) {
  for (const dshow::RegisteredFilter& filter : dshow::ReadRegisteredFilters()) {
    if (filter.clsid == clsid) return filter;
  }
  return std::nullopt;
}

// The class key of an in-process server of the plug-in, threading model "Both".
void ExpectServerClass(const char* clsid, const std::string& name, const char* plugin) {
  const std::string key = std::string("CLSID\\") + clsid;
  EXPECT_EQ(ReadString(key, nullptr), name) << clsid;
  const std::optional<std::string> server = ReadString(key + "\\InprocServer32", nullptr);
  // The value is dereferenced next, so a missing one must end this helper; ExpectRegistered still
  // goes on with its remaining checks.
  ASSERT_TRUE(server.has_value()) << clsid;
  // Only the expected side is resolved, so the registered path itself has to be the canonical one.
  EXPECT_EQ(std::filesystem::path(*server), std::filesystem::canonical(ztc::testing::BinaryDir() / plugin));
  EXPECT_EQ(ReadString(key + "\\InprocServer32", "ThreadingModel"), "Both") << clsid;
}

void ExpectRegistered(const ExpectedFilter& expected) {
  SCOPED_TRACE(expected.plugin);
  const std::optional<dshow::RegisteredFilter> filter = FindRegistered(Guid(expected.clsid));
  ASSERT_TRUE(filter.has_value());
  EXPECT_EQ(filter->name, expected.name);
  EXPECT_EQ(filter->merit, expected.merit);
  // The counts must match before the loop indexes both lists with the same i.
  ASSERT_EQ(filter->pins.size(), expected.pins.size());
  for (std::size_t i = 0; i < expected.pins.size(); ++i) {
    EXPECT_EQ(filter->pins[i].output, expected.pins[i].output) << "pin " << i;
    EXPECT_FALSE(filter->pins[i].rendered) << "pin " << i;
    EXPECT_EQ(filter->pins[i].types, expected.pins[i].types) << "pin " << i;
  }
  ExpectServerClass(expected.clsid, com::ToUtf8(std::u16string_view(expected.name)), expected.plugin);
  if (expected.pageClsid) ExpectServerClass(expected.pageClsid, expected.pageName, expected.plugin);

  IBaseFilter* made = nullptr;
  // Creating the filter shows that the keys checked above lead to a class that can be loaded. The
  // pointer starts as null, so a failed creation releases nothing.
  EXPECT_EQ(CoCreateInstance(Guid(expected.clsid), nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             reinterpret_cast<void**>(&made)),
            S_OK);
  if (made) made->Release();
}

void ExpectRemoved(const ExpectedFilter& expected) {
  SCOPED_TRACE(expected.plugin);
  EXPECT_FALSE(FindRegistered(Guid(expected.clsid)).has_value());
  for (const char* clsid : {expected.clsid, expected.pageClsid}) {
    if (clsid == nullptr) continue;
    EXPECT_FALSE(ReadString(std::string("CLSID\\") + clsid, nullptr).has_value()) << clsid;
    IUnknown* made = nullptr;
    // IUnknown is asked for because the same check serves the filter and its settings page. Only
    // the code for an unregistered class passes; another failure does not count as removed.
    EXPECT_EQ(CoCreateInstance(Guid(clsid), nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&made)),
              REGDB_E_CLASSNOTREG)
        << clsid;
  }
}

}  // namespace

TEST(StreamFilterRegistration, EachPluginRegistersItsFilterAndPageAndRemovesOnlyItsOwn) {
  const std::vector<ExpectedFilter> filters = Filters();
  // All are registered before the first is checked, so an entry overwritten by a later plug-in
  // shows up.
  for (const ExpectedFilter& filter : filters)
    ASSERT_EQ(CallPlugin(filter.plugin, "DllRegisterServer"), S_OK);
  for (const ExpectedFilter& filter : filters) ExpectRegistered(filter);

  // Removed one by one: each takes its own entries away and leaves the others' in place.
  for (std::size_t removed = 0; removed < filters.size(); ++removed) {
    ASSERT_EQ(CallPlugin(filters[removed].plugin, "DllUnregisterServer"), S_OK);
    ExpectRemoved(filters[removed]);
    // Rows up to this one are gone, so only later ones are checked: with five plug-ins that makes
    // 4, 3, 2, 1 and finally 0 checks.
    for (std::size_t kept = removed + 1; kept < filters.size(); ++kept) ExpectRegistered(filters[kept]);
  }
}
