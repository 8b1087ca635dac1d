#pragma once
// Class factory templates: the table of classes a filter plug-in serves, the class factory over one entry,
// and the registration of the table (COM class keys, and for filters the filter data with merit and pins
// that the graph's intelligent connection reads).
//
// A plug-in defines the table and links ztc_directshow_dll, which gives it DllGetClassObject,
// DllCanUnloadNow and AMovieDllRegisterServer2:
//
//   CFactoryTemplate g_Templates[] = {{u"My Filter", &CLSID_MyFilter, CMyFilter::CreateInstance, nullptr,
//                                      &sudMyFilter}};
//   int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);
//   STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }

#include <new>
#include <vector>

#include "Platform/Com/ClassFactory.h"
#include "Platform/DirectShow/FilterSetup.h"

// A template entry's creation function for class T: null with E_OUTOFMEMORY when the object cannot be
// allocated, and null (the object deleted) when its constructor reported a failure through result.
template <typename T>
CUnknown* CreateCheckedInstance(LPUNKNOWN outer, HRESULT* result) {
  auto* object = new (std::nothrow) T(outer, result);
  if (object == nullptr) {
    if (result) *result = E_OUTOFMEMORY;
    return nullptr;
  }
  if (result && FAILED(*result)) {
    delete object;
    return nullptr;
  }
  return object;
}

using LPFNInitRoutine = void (*)(BOOL loading, const CLSID* clsid);

struct CFactoryTemplate {
  LPCWSTR m_Name;
  const CLSID* m_ClsID;
  LPFNNewCOMObject m_lpfnNew;
  LPFNInitRoutine m_lpfnInit;
  const AMOVIESETUP_FILTER* m_pAMovieSetup_Filter;  // null for classes that are not filters (pages)

  BOOL IsClassID(REFCLSID clsid) const { return *m_ClsID == clsid; }
  CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* result) const { return m_lpfnNew(outer, result); }
};

// A class factory that makes the objects of one template entry.
class CClassFactory final : public com::ClassFactoryObject {
 public:
  explicit CClassFactory(const CFactoryTemplate* entry) : m_pTemplate(entry) {}
  // Aggregation is refused for any interface but IUnknown; a failed creation leaves no object.
  HRESULT CreateInstance(LPUNKNOWN outer, REFIID iid, void** object) override;
  HRESULT LockServer(BOOL lock) override;
  // Objects and server locks alive in this process (DllCanUnloadNow).
  static LONG ActiveCount();

 private:
  ~CClassFactory() override = default;
  const CFactoryTemplate* m_pTemplate;
};

namespace dshow {

// {083863F1-70DE-11D0-BD40-00A0C911CE86}: the category under which filters are registered.
inline constexpr GUID CLSID_LegacyAmFilterCategory = {
    0x083863F1, 0x70DE, 0x11D0, {0xBD, 0x40, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};

// DllGetClassObject over a table.
HRESULT GetClassObjectFromTemplates(const CFactoryTemplate* templates, int count, REFCLSID clsid, REFIID iid,
                                    void** object);

// Registers (or removes) every class of the table as an in-process server of the module that holds the table,
// threading model "Both", and, for entries with filter setup data, the filter under the filter category.
HRESULT RegisterTemplates(const CFactoryTemplate* templates, int count, BOOL registering);

// Writes or removes one filter's entry: HKEY_CLASSES_ROOT\CLSID\{category}\Instance\{clsid} with
// "FriendlyName", "CLSID", "Merit" and "FilterData" (its pins and their types).
HRESULT RegisterFilterData(const AMOVIESETUP_FILTER& setup);
HRESULT UnregisterFilterData(REFCLSID clsid);

// The filters registered in the registry, as RegisterFilterData wrote them.
std::vector<RegisteredFilter> ReadRegisteredFilters();

// The filter data record: little-endian words, fixed layout.
std::vector<BYTE> EncodeFilterData(const RegisteredFilter& filter);
bool DecodeFilterData(const BYTE* data, size_t length, RegisteredFilter& filter);

}  // namespace dshow
