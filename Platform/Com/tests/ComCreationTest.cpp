/*
 * Loads a real plug-in library and drives COM class creation through it. The fixture opens the
 * library and initialises COM; the tests call the plug-in's exported functions by name, then
 * create its counter class by class id and use the object. What a creation gives depends on shared
 * state: the class's registry key, and any built-in class registered in the process.
 * DllCanUnloadNow doubles as the leak check, expected to give S_FALSE while a counter lives and
 * S_OK once the last one is gone. The ComRuntime tests need neither plug-in nor fixture.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <utility>

#include "Platform/Com/ComApi.h"
#include "Platform/Com/ComPtr.h"
#include "Platform/Com/tests/TestCounter.h"
#include "Platform/Registry/Registry.h"
#include "Platform/Testing/TestEnvironment.h"

namespace {

using EntryPoint = HRESULT (*)();

class ComCreation : public ::testing::Test {
 protected:
  // The assertion wants S_OK, not S_FALSE, so the thread must not be initialised yet. A test that
  // initialises COM itself has to balance its calls, or the next SetUp on this thread fails here.
  void SetUp() override {
    // RTLD_LOCAL keeps the plug-in's symbols out of the global scope, so its functions are reached
    // through this handle.
    plugin_ =
        dlopen((ztc::testing::BinaryDir() / "libztc_com_test_plugin.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin_, nullptr) << dlerror();
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
  }
  void TearDown() override { CoUninitialize(); }
  // The name must be exported by the plug-in and take no arguments. dlsym gives null for an
  // unknown name, and the tests call the result without checking it.
  EntryPoint Entry(const char* name) { return reinterpret_cast<EntryPoint>(dlsym(plugin_, name)); }

  void* plugin_ = nullptr;
};

TEST_F(ComCreation, PluginClassIsCreatedByClassIdOnlyWhileRegistered) {
  CComPtr<ICounter> counter;
  // The fixture has already loaded the library, so this also shows that loading alone does not
  // register the class.
  EXPECT_EQ(counter.CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(counter, nullptr);

  ASSERT_EQ(Entry("DllRegisterServer")(), S_OK);
  // The registration names the plug-in's own shared object and threading model "Both".
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{0F4E9B27-81D3-4C55-A2E6-7B19C3D40E22}\\InprocServer32",
                         0, KEY_READ, &key),
            ERROR_SUCCESS);
  char text[4096];
  DWORD size = sizeof text;
  ASSERT_EQ(RegQueryValueEx(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
            ERROR_SUCCESS);
  // The registered path is compared with the canonical one, so the plug-in has to register itself
  // with symbolic links resolved.
  EXPECT_EQ(std::filesystem::path(text),
            std::filesystem::canonical(ztc::testing::BinaryDir() / "libztc_com_test_plugin.so"));
  // The query reads size as the buffer's capacity and writes back the length of the data, so it is
  // reset before the next use.
  size = sizeof text;
  ASSERT_EQ(RegQueryValueEx(key, "ThreadingModel", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(text, "Both");
  RegCloseKey(key);

  ASSERT_EQ(counter.CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER), S_OK);
  LONG value = 0;
  EXPECT_EQ(counter->Increment(&value), S_OK);
  EXPECT_EQ(value, 1);
  // This takes a second reference through another interface. IsEqualObject has to find one object
  // behind both pointers, and both must be released before the plug-in reports that it can unload.
  CComQIPtr<IUnknown> unknown(counter.p);
  EXPECT_TRUE(counter.IsEqualObject(unknown));
  EXPECT_EQ(Entry("DllCanUnloadNow")(), S_FALSE);
  counter.Release();
  unknown.Release();
  EXPECT_EQ(Entry("DllCanUnloadNow")(), S_OK);

  // An interface the class lacks; a class id the plug-in does not serve.
  CComPtr<IClassFactory> wrong;
  // The class itself is found this time, so the error is about the interface and not the
  // registration. The output pointer must be null after the failure.
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_PPV_ARGS(&wrong)), E_NOINTERFACE);
  EXPECT_EQ(wrong, nullptr);

  ASSERT_EQ(Entry("DllUnregisterServer")(), S_OK);
  // The library is still loaded and has served this class before, yet creation fails: the registry
  // entry decides, not what an earlier call found.
  EXPECT_EQ(counter.CoCreateInstance(CLSID_TestCounter), REGDB_E_CLASSNOTREG);
}

TEST_F(ComCreation, BrokenRegistrationsFailCleanly) {
  HKEY key = nullptr;
  // Creates the key without a default value, which is where the path of the shared object belongs.
  ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{0F4E9B27-81D3-4C55-A2E6-7B19C3D40E22}\\InprocServer32",
                           0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  CComPtr<ICounter> counter;
  EXPECT_EQ(counter.CoCreateInstance(CLSID_TestCounter), REGDB_E_CLASSNOTREG);  // no path
  // The size of a REG_SZ value includes the terminating zero, hence the + 1: "/a.so" is stored as
  // 6 bytes. A failed ASSERT_EQ in here leaves only the lambda, and the test goes on.
  auto setPath = [&](const std::string& path) {
    ASSERT_EQ(RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                            static_cast<DWORD>(path.size() + 1)),
              ERROR_SUCCESS);
  };
  // Each plug-in that does not load is named in the system log with the reason, once however often it is
  // asked for.
  const std::string missing = (ztc::testing::SystemRoot() / "libnothing.so").string();
  setPath(missing);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(counter.CoCreateInstance(CLSID_TestCounter), HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
  // The second attempt must return the same error without logging again. The comparison below
  // covers the whole captured text, so a repeated line would fail it.
  EXPECT_EQ(counter.CoCreateInstance(CLSID_TestCounter), HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "com: the plug-in \"" + missing +
                     "\" registered for class {0F4E9B27-81D3-4C55-A2E6-7B19C3D40E22} cannot be loaded: " +
                     missing + ": cannot open shared object file: No such file or directory\n");
  // A shared object without DllGetClassObject.
  const std::string registry = std::filesystem::canonical(ztc::testing::BinaryDir() / "libztc_registry.so");
  setPath(registry);
  ::testing::internal::CaptureStderr();
  // This library exists and loads, so the error differs from that of a missing file.
  EXPECT_EQ(counter.CoCreateInstance(CLSID_TestCounter), CO_E_ERRORINDLL);
  EXPECT_EQ(counter.CoCreateInstance(CLSID_TestCounter), CO_E_ERRORINDLL);
  log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("\"" + registry + "\" registered"), std::string::npos) << log;
  EXPECT_NE(log.find("cannot be loaded: it has no DllGetClassObject\n"), std::string::npos) << log;
  // The first line break must be the last character, which means one line for two attempts. An
  // empty log would pass as well, since npos equals size_t 0 - 1, but the searches above have
  // ruled that out.
  EXPECT_EQ(log.find('\n'), log.size() - 1) << log;
  RegCloseKey(key);
}

TEST_F(ComCreation, BuiltInClassesComeBeforeTheRegistryAndCanBeRevoked) {
  ASSERT_EQ(Entry("DllRegisterServer")(), S_OK);
  // A lambda without captures converts to a plain function pointer, so the flag is static for the
  // lambda to reach it. It is reset on the next line because a static keeps its value when the
  // test is repeated in one process.
  static bool builtInUsed;
  builtInUsed = false;
  auto create = [](IUnknown*, REFIID, void** ppv) -> HRESULT {
    builtInUsed = true;
    *ppv = nullptr;
    // The registered plug-in would give S_OK, so this error can be told apart as the built-in
    // class's answer.
    return E_OUTOFMEMORY;
  };
  DWORD cookie = com::RegisterBuiltInClass(CLSID_TestCounter, create);
  ASSERT_NE(cookie, 0u);
  CComPtr<ICounter> counter;
  EXPECT_EQ(counter.CoCreateInstance(CLSID_TestCounter), E_OUTOFMEMORY);
  EXPECT_TRUE(builtInUsed);
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  // A cookie is good for one revocation.
  EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
  // With the built-in class gone, the registry entry made at the start is used.
  EXPECT_EQ(counter.CoCreateInstance(CLSID_TestCounter), S_OK);
}

// An outer object that aggregates the plug-in's counter and exposes ICounter as its own.
class Outer final : public IUnknown {
 public:
  // Passes this object as the outer one and asks for IUnknown, the only interface that may be
  // requested when aggregating. The reference kept in inner_ counts on the inner object, not on
  // this one.
  HRESULT Aggregate() {
    return CoCreateInstance(CLSID_TestCounter, this, CLSCTX_INPROC_SERVER, IID_IUnknown,
                            reinterpret_cast<void**>(&inner_));
  }
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown) {
      *ppv = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    // No AddRef here: the inner object's ICounter passes its counting on to this object, so the
    // query has already raised references. Before Aggregate has succeeded, inner_ is null and the
    // interface is reported as missing.
    if (riid == IID_ICounter && inner_) return inner_->QueryInterface(riid, ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override {
    // The result is kept in a local because the object no longer exists at the return. With
    // references set back to 1, an AddRef and Release pair made while the inner object goes runs
    // 1, 2, 1 and does not reach 0 a second time.
    ULONG left = --references;
    if (left == 0) {
      references = 1;  // guard against re-entry while the inner object goes
      if (inner_) inner_->Release();
      delete this;
    }
    return left;
  }
  ULONG references = 1;

 private:
  // Private, so an Outer can only be made with new and ended through Release.
  ~Outer() = default;
  IUnknown* inner_ = nullptr;
};

TEST_F(ComCreation, AggregationKeepsOneReferenceCount) {
  ASSERT_EQ(Entry("DllRegisterServer")(), S_OK);
  Outer* outer = new Outer;
  // Aggregation hands out the inner unknown only.
  ICounter* direct = nullptr;
  EXPECT_EQ(
      CoCreateInstance(CLSID_TestCounter, outer, CLSCTX_ALL, IID_ICounter, reinterpret_cast<void**>(&direct)),
      CLASS_E_NOAGGREGATION);
  ASSERT_EQ(outer->Aggregate(), S_OK);

  ICounter* counter = nullptr;
  ASSERT_EQ(outer->QueryInterface(IID_ICounter, reinterpret_cast<void**>(&counter)), S_OK);
  EXPECT_EQ(outer->references, 2u);  // the inner interface counts on the outer object
  counter->AddRef();
  EXPECT_EQ(outer->references, 3u);
  counter->Release();
  IUnknown* identity = nullptr;
  // A query on the inner interface is passed to the outer object. It raises the outer count to 3,
  // and the release below takes it back to 2.
  ASSERT_EQ(counter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, static_cast<IUnknown*>(outer));  // the outer object's identity
  identity->Release();
  LONG live = 0;
  counter->LiveObjects(&live);
  // Counts the plug-in's objects only, so Outer is not among them. It also shows that the refused
  // creation above left no counter behind.
  EXPECT_EQ(live, 1);
  counter->Release();
  outer->Release();  // the last reference: the outer object releases the inner one
  EXPECT_EQ(Entry("DllCanUnloadNow")(), S_OK);

  // Not aggregated: every interface shares the object's one count.
  CComPtr<ICounter> alone;
  ASSERT_EQ(alone.CoCreateInstance(CLSID_TestCounter), S_OK);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(alone->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  // Creation gives 1 and the query 2, so the two AddRef calls return 3 and 4 whichever interface
  // they go through. The three releases lead back to 1, the reference that alone drops itself.
  EXPECT_EQ(unknown->AddRef(), 3u);
  EXPECT_EQ(alone->AddRef(), 4u);
  alone->Release();
  unknown->Release();
  EXPECT_EQ(unknown->Release(), 1u);
}

TEST_F(ComCreation, AMoveAssignedPointerTakesOverTheReference) {
  ASSERT_EQ(Entry("DllRegisterServer")(), S_OK);
  CComPtr<ICounter> first;
  ASSERT_EQ(first.CoCreateInstance(CLSID_TestCounter), S_OK);
  CComPtr<ICounter> second;
  second = std::move(first);
  EXPECT_TRUE(!first);
  ASSERT_FALSE(!second);
  // Had the move added a reference, this would return 3.
  EXPECT_EQ(second->AddRef(), 2u);  // still the one reference, and ours
  second->Release();
  // Assigning an empty pointer releases the counter, so no object is left for the check below.
  second = CComPtr<ICounter>();
  EXPECT_EQ(Entry("DllCanUnloadNow")(), S_OK);
}

TEST(ComRuntime, InitialisationIsCountedPerThread) {
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  // A repeated call on the same thread returns S_FALSE but still counts, so it needs its own
  // CoUninitialize. The S_OK further down shows that two of them brought the count back to zero.
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  CoUninitialize();
}

TEST(ComRuntime, GuidStrings) {
  // The text form has 32 hex digits, 4 hyphens and 2 braces, 38 characters, plus the terminating
  // zero. A buffer of 38 is therefore one short and gives 0, while 39 fits and is returned as the
  // length.
  OLECHAR text[39];
  EXPECT_EQ(StringFromGUID2(CLSID_TestCounter, text, 38), 0);
  ASSERT_EQ(StringFromGUID2(CLSID_TestCounter, text, 39), 39);
  EXPECT_EQ(std::u16string(text), u"{0F4E9B27-81D3-4C55-A2E6-7B19C3D40E22}");
  CLSID back{};
  EXPECT_EQ(CLSIDFromString(text, &back), NOERROR);
  EXPECT_EQ(back, CLSID_TestCounter);
  // The braces are required, and so is the full length: the next text lacks one digit in its last
  // group.
  EXPECT_EQ(CLSIDFromString(u"0F4E9B27-81D3-4C55-A2E6-7B19C3D40E22", &back), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromString(u"{0F4E9B27-81D3-4C55-A2E6-7B19C3D40E2}", &back), CO_E_CLASSSTRING);
  LPOLESTR copy = nullptr;
  ASSERT_EQ(StringFromCLSID(CLSID_TestCounter, &copy), S_OK);
  EXPECT_EQ(std::u16string(copy), std::u16string(text));
  CoTaskMemFree(copy);
}

}  // namespace
