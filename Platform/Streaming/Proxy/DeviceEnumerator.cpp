// The system device enumerator: one moniker per board filter of a category; each bind makes a new proxy.

#include <cstring>

#include "Platform/Com/ComApi.h"
#include "Platform/Com/Registration.h"
#include "Platform/DirectShow/DirectShowTypes.h"
#include "Platform/DirectShow/MonikerInterfaces.h"
#include "Platform/DirectShow/Uuids.h"
#include "Platform/DirectShow/WideText.h"
#include "Platform/Machine/SystemBoot.h"
#include "Platform/Streaming/Proxy/KsProxy.h"

namespace ksproxy {

using namespace ztc::ks;

namespace {

// The GUID text goes into display names, whose other parts are lower case too; IsEqual compares
// names character by character, so the case has to be the same each time.
std::u16string LowerGuid(const GUID& guid) {
  std::string text = com::GuidToString(guid);
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return dshow::Widen(text);
}

// Holds its own copy of the filter's description and the display name built from it, so it needs
// nothing from the enumerator that made it. No device is opened until BindToObject.
class CKsDeviceMoniker final : public CUnknown, public IMoniker {
 public:
  CKsDeviceMoniker(const FilterInfo& info, const GUID& category)
      : CUnknown("KsDeviceMoniker", nullptr), info_(info), name_(DisplayNameOf(info, category)) {}
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IMoniker) return GetInterface(static_cast<IMoniker*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(iid, object);
  }
  // The bind context and the moniker to the left are ignored. Each call opens the board filter
  // again, so two binds give two proxies with separate kernel handles.
  HRESULT BindToObject(IBindCtx*, IMoniker*, REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    HRESULT hr = S_OK;
    CKsProxyFilter* filter = CKsProxyFilter::Create(info_, &hr);
    if (filter == nullptr) return hr;
    // Create hands over a proxy that nobody holds a reference on yet. This temporary reference
    // keeps it alive through the query; the release below leaves the caller's reference alone, or,
    // when the interface was refused, destroys the proxy and closes its kernel filter.
    filter->NonDelegatingAddRef();
    hr = filter->NonDelegatingQueryInterface(iid, object);
    filter->NonDelegatingRelease();
    return hr;
  }
  // There is no property storage behind a moniker: the caller gets null and E_NOTIMPL, and can
  // tell boards apart by the display name.
  HRESULT BindToStorage(IBindCtx*, IMoniker*, REFIID, void** object) override {
    if (object != nullptr) *object = nullptr;
    return E_NOTIMPL;
  }
  // Equality is that of the display names, so monikers from separate enumerations match when
  // device, category and reference GUID agree. The same filter listed under two categories gives
  // unequal monikers. A moniker that cannot give its name counts as different, not as an error.
  HRESULT IsEqual(IMoniker* other) override {
    if (other == nullptr) return S_FALSE;
    LPOLESTR name = nullptr;
    if (FAILED(other->GetDisplayName(nullptr, nullptr, &name)) || name == nullptr) return S_FALSE;
    const bool same = name_ == std::u16string(name);
    CoTaskMemFree(name);
    return same ? S_OK : S_FALSE;
  }
  HRESULT GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = static_cast<LPOLESTR>(CoTaskMemAlloc((name_.size() + 1) * sizeof(OLECHAR)));
    if (*name == nullptr) return E_OUTOFMEMORY;
    std::memcpy(*name, name_.c_str(), (name_.size() + 1) * sizeof(OLECHAR));
    return S_OK;
  }

 private:
  FilterInfo info_;
  std::u16string name_;
};

// Walks a fixed list of filters taken when the enumerator was made; position_ is the index of the
// next one and never exceeds the list's size.
class CEnumKsMonikers final : public CUnknown, public IEnumMoniker {
 public:
  CEnumKsMonikers(std::vector<FilterInfo> filters, const GUID& category, std::size_t position = 0)
      : CUnknown("EnumKsMonikers", nullptr),
        filters_(std::move(filters)),
        category_(category),
        position_(position) {}
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IEnumMoniker) return GetInterface(static_cast<IEnumMoniker*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(iid, object);
  }
  // With three filters, Next(2) gives two monikers and S_OK; a second Next(2) gives the last one
  // and S_FALSE. Only the entries counted in fetched are written.
  HRESULT Next(ULONG count, IMoniker** monikers, ULONG* fetched) override {
    if (monikers == nullptr) return E_POINTER;
    ULONG done = 0;
    for (; done < count && position_ < filters_.size(); ++done, ++position_) {
      auto* moniker = new CKsDeviceMoniker(filters_[position_], category_);
      // A new moniker starts without a reference; this query adds the one that the caller owns and
      // must release.
      moniker->NonDelegatingQueryInterface(IID_IMoniker, reinterpret_cast<void**>(&monikers[done]));
    }
    if (fetched != nullptr) *fetched = done;
    return done == count ? S_OK : S_FALSE;
  }
  // A skip beyond the end stops at the end: at position 2 of 3, Skip(2) moves to 3 and returns
  // S_FALSE.
  HRESULT Skip(ULONG count) override {
    const bool all = position_ + count <= filters_.size();
    position_ = all ? position_ + count : filters_.size();
    return all ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumMoniker** copy) override {
    if (copy == nullptr) return E_POINTER;
    // The copy starts at the current position, with its own list, and moves independently from
    // then on.
    auto* clone = new CEnumKsMonikers(filters_, category_, position_);
    return clone->NonDelegatingQueryInterface(IID_IEnumMoniker, reinterpret_cast<void**>(copy));
  }

 private:
  std::vector<FilterInfo> filters_;
  GUID category_;
  std::size_t position_;
};

class CSystemDeviceEnum final : public CUnknown, public ICreateDevEnum {
 public:
  explicit CSystemDeviceEnum(IUnknown* outer) : CUnknown("SystemDeviceEnum", outer) {}
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override {
    if (iid == IID_ICreateDevEnum) return GetInterface(static_cast<ICreateDevEnum*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(iid, object);
  }
  HRESULT CreateClassEnumerator(REFCLSID category, IEnumMoniker** monikers, DWORD) override {
    if (monikers == nullptr) return E_POINTER;
    *monikers = nullptr;
    std::vector<FilterInfo> matching;
    // Must come before EnumerateFilters, whose first call in a process boots the devices from the
    // configuration set by then.
    ztc::machine::UseSystemBoot();
    for (FilterInfo& info : EnumerateFilters()) {
      for (const GUID& own : info.categories) {
        if (own == category) {
          matching.push_back(info);
          // A filter is listed once even if its descriptor names the category more than once.
          break;
        }
      }
    }
    // An empty category is S_FALSE with a null enumerator, which SUCCEEDED accepts; callers have
    // to compare with S_OK before using the pointer.
    if (matching.empty()) return S_FALSE;
    auto* enumerator = new CEnumKsMonikers(std::move(matching), category);
    return enumerator->NonDelegatingQueryInterface(IID_IEnumMoniker, reinterpret_cast<void**>(monikers));
  }
};

HRESULT CreateDeviceEnumerator(IUnknown* outer, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // COM lets an aggregating object ask only for IUnknown at creation, as it needs the inner
  // object's own, non-delegating one.
  if (outer != nullptr && iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  auto* enumerator = new CSystemDeviceEnum(outer);
  // Held across the query so that a refused interface ends in the enumerator's deletion at the
  // release below.
  enumerator->NonDelegatingAddRef();
  const HRESULT hr = enumerator->NonDelegatingQueryInterface(iid, object);
  enumerator->NonDelegatingRelease();
  return hr;
}

// The constructor of this static object runs while the library loads, so a process that links it
// can create the enumerator without any registry entry.
struct RegisterAtLoad {
  RegisterAtLoad() { RegisterDeviceEnumerator(); }
} registerAtLoad;

// Shared by the exported entry points below, which pass its length as a literal 1; an added entry
// needs that count raised in all three.
const com::ClassEntry kClasses[] = {{&CLSID_SystemDeviceEnum, CreateDeviceEnumerator, "System Device Enum"}};

}  // namespace

void RegisterDeviceEnumerator() {
  com::RegisterBuiltInClass(CLSID_SystemDeviceEnum, CreateDeviceEnumerator);
}

std::u16string DisplayNameOf(const FilterInfo& info, const GUID& category) {
  // "@device:pnp:\\?\pci#ven_10b5&dev_9054&subsys_905410b5&rev_0b#4&" and the bus location, padded so that
  // the board's two-digit number lands on characters 74 and 75.
  std::u16string name = u"@device:pnp:\\\\?\\pci#ven_10b5&dev_9054&subsys_905410b5&rev_0b#4&2f1a0c3e&0&";
  while (name.size() < 74) name += u'0';
  const char16_t digits[] = u"0123456789abcdef";
  // Boards count from 1 in the name, as two hex digits at zero-based positions 74 and 75: device 0
  // gives "01", device 15 gives "10".
  const ULONG board = info.device + 1;
  name += digits[(board >> 4) & 0xF];
  name += digits[board & 0xF];
  name += u"f0#" + LowerGuid(category) + u"\\" + LowerGuid(info.referenceGuid);
  return name;
}

}  // namespace ksproxy

// The library is also a COM plug-in, so that a process that does not link it finds the enumerator through
// the registry once the install step has registered it.
STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return com::GetClassObjectFromTable(ksproxy::kClasses, 1, clsid, iid, object);
}
STDAPI DllRegisterServer() {
  return com::RegisterClassTable(ksproxy::kClasses, 1);
}
STDAPI DllUnregisterServer() {
  return com::UnregisterClassTable(ksproxy::kClasses, 1);
}
// The kernel and its devices live in this process for good once booted.
STDAPI DllCanUnloadNow() {
  return S_FALSE;
}
