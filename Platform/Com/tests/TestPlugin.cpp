// A plug-in with one aggregatable class, exporting the four entry points.
#include <atomic>

#include "Platform/Com/Aggregation.h"
#include "Platform/Com/ClassFactory.h"
#include "Platform/Com/Registration.h"
#include "Platform/Com/tests/TestCounter.h"

namespace {

// Raised and lowered by the constructor and destructor of TestCounter; LiveObjects and
// DllCanUnloadNow read it. Atomic, since objects may be made and released on different threads.
std::atomic<LONG> liveObjects{0};

class TestCounter : public com::AggregatableUnknown, public ICounter {
 public:
  explicit TestCounter(IUnknown* outer) : AggregatableUnknown(outer) { ++liveObjects; }
  ~TestCounter() override { --liveObjects; }

  ZTC_DELEGATING_IUNKNOWN

  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_ICounter) return GetInterface(static_cast<ICounter*>(this), ppv);
    return AggregatableUnknown::NonDelegatingQueryInterface(riid, ppv);
  }
  HRESULT Increment(LONG* value) override {
    *value = ++value_;
    return S_OK;
  }
  HRESULT LiveObjects(LONG* count) override {
    *count = liveObjects;
    return S_OK;
  }

 private:
  LONG value_ = 0;
};

// Registration takes the module path from the module that holds this table, so it has to live in
// the plug-in itself.
const com::ClassEntry kClasses[] = {
    {&CLSID_TestCounter, &com::CreateAggregatable<TestCounter>, "Test Counter"}};

}  // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  // The 1 is the number of entries in kClasses; it must follow the table, here and in both
  // registration calls below.
  return com::GetClassObjectFromTable(kClasses, 1, clsid, riid, ppv);
}

STDAPI DllCanUnloadNow() {
  return liveObjects == 0 ? S_OK : S_FALSE;
}

STDAPI DllRegisterServer() {
  return com::RegisterClassTable(kClasses, 1);
}

STDAPI DllUnregisterServer() {
  return com::UnregisterClassTable(kClasses, 1);
}
