#pragma once
// IClassFactory, a class factory over a creation function, and the class tables that a plug-in's
// DllGetClassObject serves from.

#include <cstddef>
#include <new>

#include "Platform/Com/ComObject.h"

// {00000001-0000-0000-C000-000000000046}
inline constexpr IID IID_IClassFactory = {
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;
};
using LPCLASSFACTORY = IClassFactory*;

namespace com {

using ClassFactoryObject = Object<Implements<IClassFactory, IID_IClassFactory>>;

// Makes an object of one class: aggregated inside outer when outer is given (then riid is IID_IUnknown and
// *ppv receives the inner unknown). Sets *ppv to null on failure.
using CreateInstanceFunction = HRESULT (*)(IUnknown* outer, REFIID riid, void** ppv);

// A reference-counted class factory over a creation function. Refuses aggregation for any interface but
// IUnknown (CLASS_E_NOAGGREGATION), as COM requires.
class ClassFactory final : public ClassFactoryObject {
 public:
  explicit ClassFactory(CreateInstanceFunction create) : create_(create) {}

  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  ~ClassFactory() override = default;
  CreateInstanceFunction create_;
};

// One class of a plug-in.
struct ClassEntry {
  const CLSID* clsid;
  CreateInstanceFunction create;
  const char* name;  // default value of the class key
};

// DllGetClassObject over a table: a new ClassFactory for the entry of clsid, or CLASS_E_CLASSNOTAVAILABLE.
HRESULT GetClassObjectFromTable(const ClassEntry* table, std::size_t count, REFCLSID clsid, REFIID riid,
                                void** ppv);

}  // namespace com

inline HRESULT com::ClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  return create_(outer, riid, ppv);
}

inline HRESULT com::GetClassObjectFromTable(const ClassEntry* table, std::size_t count, REFCLSID clsid,
                                            REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  for (std::size_t i = 0; i < count; ++i) {
    if (*table[i].clsid != clsid) continue;
    auto* factory = new (std::nothrow) ClassFactory(table[i].create);
    if (!factory) return E_OUTOFMEMORY;
    factory->AddRef();
    HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}
