/*
 * Opens a kernel filter, builds a graph pin for each of its pin descriptors and turns property
 * calls on the proxy into requests on the kernel handle. Create is the way in: it opens the
 * handle, and the proxy owns it from then on and closes it after its pins. The filter's property
 * sets also lead to the registry, where they name handler objects, aggregated at the first query
 * that nothing else answers, and property pages, read afresh on each GetPages call. filterLock_
 * covers the state check in Pause and the making of the seeking object, while handlersLock_ covers
 * the handler list.
 */
#include <cstring>

#include "Platform/Com/ComApi.h"
#include "Platform/Registry/Registry.h"
#include "Platform/Streaming/Proxy/KsProxy.h"

namespace ksproxy {

using namespace ztc::ks;

namespace {

const char kMediaInterfaces[] = "System\\CurrentControlSet\\Control\\MediaInterfaces\\";
const char kMediaSets[] = "System\\CurrentControlSet\\Control\\MediaSets\\";

// The "IID" value of a handler key: a 16-byte binary GUID or its text form.
bool ReadIid(HKEY key, IID& iid) {
  DWORD type = 0;
  BYTE data[128] = {};
  // One byte of the zeroed buffer is held back, so text stored without a terminator still ends in
  // a zero when it is parsed below. A longer value makes the query fail, and the key counts as
  // having no IID.
  DWORD size = sizeof(data) - 1;
  if (RegQueryValueEx(key, "IID", nullptr, &type, data, &size) != ERROR_SUCCESS) return false;
  if (type == REG_BINARY && size == sizeof(IID)) {
    std::memcpy(&iid, data, sizeof(IID));
    return true;
  }
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    auto parsed = com::GuidFromString(reinterpret_cast<const char*>(data));
    if (parsed) iid = *parsed;
    return parsed.has_value();
  }
  return false;
}

}  // namespace

// The returned proxy has no reference yet, so the caller must add one before using it as a COM
// object.
CKsProxyFilter* CKsProxyFilter::Create(const FilterInfo& info, HRESULT* result) {
  KsHandle handle = 0;
  const NTSTATUS status = OpenFilter(info.device, info.filter, &handle);
  if (!NT_SUCCESS(status)) {
    *result = HresultFromStatus(status);
    return nullptr;
  }
  HRESULT hr = S_OK;
  auto* filter = new CKsProxyFilter(info, handle, &hr);
  if (FAILED(hr)) {
    // The destructor closes the kernel handle and deletes the pins made so far, so the handle must
    // not be closed here as well.
    delete filter;
    *result = hr;
    return nullptr;
  }
  *result = S_OK;
  return filter;
}

CKsProxyFilter::CKsProxyFilter(const FilterInfo& info, KsHandle kernelFilter, HRESULT* result)
    : CBaseFilter("KsProxy", nullptr, &filterLock_, CLSID_Proxy, result),
      info_(info),
      kernelFilter_(kernelFilter) {
  // Pins are added in id order, so an index into pins_ is also the kernel pin id. A descriptor
  // that cannot be read ends the loop with a failure in *result, and Create then discards the
  // proxy.
  for (ULONG id = 0; id < info.pinCount; ++id) {
    PinInfo pin;
    const NTSTATUS status = GetPinInfo(info.device, info.filter, id, &pin);
    if (!NT_SUCCESS(status)) {
      *result = HresultFromStatus(status);
      return;
    }
    HRESULT hr = S_OK;
    if (pin.dataFlow == KSPIN_DATAFLOW_OUT) {
      pins_.push_back(new CKsProxyOutputPin(*this, id, std::move(pin), &hr));
    } else {
      pins_.push_back(new CKsProxyInputPin(*this, id, std::move(pin), &hr));
    }
    // Only failures are stored, so a later pin that succeeds does not hide an earlier error.
    if (FAILED(hr)) *result = hr;
  }
}

CKsProxyFilter::~CKsProxyFilter() {
  // The order matters: the seeking object was made on an input pin and goes before the pins, and
  // the kernel filter can close only after its pins have.
  for (Handler& handler : handlers_) handler.inner->Release();
  delete position_;
  for (CBasePin* pin : pins_) delete pin;  // closes the kernel pins
  ztc::ks::CloseHandle(kernelFilter_);
}

IPin* CKsProxyFilter::FirstInputPin() const {
  for (CBasePin* pin : pins_) {
    if (auto* input = dynamic_cast<CKsProxyInputPin*>(pin)) return input;
  }
  return nullptr;
}

CBasePin* CKsProxyFilter::GetPin(int n) {
  return n >= 0 && static_cast<std::size_t>(n) < pins_.size() ? pins_[n] : nullptr;
}

HRESULT CKsProxyFilter::Pause() {
  {
    CAutoLock lock(&filterLock_);
    // Has to run before the base class call, which changes m_State. The base class activates pins
    // only when it pauses from stopped, so on the way down from running the kernel pins are
    // stepped back here.
    if (m_State == State_Running) {
      for (CBasePin* pin : pins_) {
        if (auto* output = dynamic_cast<CKsProxyOutputPin*>(pin)) output->Pause();
        if (auto* input = dynamic_cast<CKsProxyInputPin*>(pin)) input->Pause();
      }
    }
  }
  return CBaseFilter::Pause();
}

void CKsProxyFilter::LoadHandlers() {
  // Set before any handler is made: a handler may query the proxy from its constructor, and the
  // recursive lock lets that call back in on the same thread. With the flag still clear it would
  // start loading again without end. A handler that fails to load is not tried again.
  handlersLoaded_ = true;
  for (const GUID& set : info_.propertySets) {
    const std::string path = kMediaInterfaces + com::GuidToString(set);
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    IID iid{};
    const bool named = ReadIid(key, iid);
    RegCloseKey(key);
    if (!named) continue;
    IUnknown* inner = nullptr;
    // The proxy's owner is passed as the outer object, for which COM requires the request to be
    // for IUnknown. The reference received here is the one the destructor releases.
    if (SUCCEEDED(CoCreateInstance(set, GetOwner(), CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   reinterpret_cast<void**>(&inner))) &&
        inner != nullptr) {
      handlers_.push_back(Handler{iid, inner});
    }
  }
}

HRESULT CKsProxyFilter::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (iid == IID_IKsPropertySet) return GetInterface(static_cast<IKsPropertySet*>(this), object);
  if (iid == IID_ISpecifyPropertyPages)
    return GetInterface(static_cast<ISpecifyPropertyPages*>(this), object);
  // Without an input pin there is nothing upstream to seek, and the query goes on to the base
  // class.
  if ((iid == IID_IMediaSeeking || iid == IID_IMediaPosition) && FirstInputPin() != nullptr) {
    CAutoLock lock(&filterLock_);
    return CPosPassThru::QueryMadeOnce(position_, "Proxy position", GetOwner(), FirstInputPin(), iid, object);
  }
  const HRESULT hr = CBaseFilter::NonDelegatingQueryInterface(iid, object);
  // Handlers are asked last, so they cannot replace an interface that the proxy or its base class
  // provides.
  if (hr != E_NOINTERFACE) return hr;
  IUnknown* inner = nullptr;
  {
    std::lock_guard lock(handlersLock_);
    if (!handlersLoaded_) LoadHandlers();
    for (const Handler& handler : handlers_) {
      if (handler.iid == iid) inner = handler.inner;
    }
  }
  if (inner == nullptr) return E_NOINTERFACE;
  // Called after the lock is released; the pointer stays valid because handlers are released only
  // in the destructor.
  return inner->QueryInterface(iid, object);
}

HRESULT CKsProxyFilter::Request(REFGUID set, DWORD id, ULONG flags, LPVOID instance, DWORD instanceLength,
                                LPVOID data, DWORD dataLength, DWORD* bytesReturned) {
  if (instance == nullptr && instanceLength > 0) return E_POINTER;
  // The request is a KSPROPERTY followed by the instance data (which a caller may already begin with one).
  std::vector<ULONGLONG> request((sizeof(KSPROPERTY) + instanceLength + 7) / 8);
  // The buffer is made of 8-byte units to align the KSPROPERTY, and its size is rounded up: 24
  // bytes plus 4 of instance data take 4 units, or 32 bytes, while the request is still sent as
  // 28.
  auto* property = reinterpret_cast<KSPROPERTY*>(request.data());
  property->Set = set;
  property->Id = id;
  property->Flags = flags;
  if (instanceLength > 0) std::memcpy(property + 1, instance, instanceLength);
  ULONG returned = 0;
  const NTSTATUS status = PropertyRequest(kernelFilter_, property, sizeof(KSPROPERTY) + instanceLength, data,
                                          dataLength, &returned);
  // Written on failure too, so a caller asking for a size gets it along with the error status.
  if (bytesReturned != nullptr) *bytesReturned = returned;
  return HresultFromStatus(status);
}

HRESULT CKsProxyFilter::Set(REFGUID propertySet, DWORD id, LPVOID instanceData, DWORD instanceLength,
                            LPVOID propertyData, DWORD dataLength) {
  return Request(propertySet, id, KSPROPERTY_TYPE_SET, instanceData, instanceLength, propertyData, dataLength,
                 nullptr);
}

HRESULT CKsProxyFilter::Get(REFGUID propertySet, DWORD id, LPVOID instanceData, DWORD instanceLength,
                            LPVOID propertyData, DWORD dataLength, DWORD* bytesReturned) {
  return Request(propertySet, id, KSPROPERTY_TYPE_GET, instanceData, instanceLength, propertyData, dataLength,
                 bytesReturned);
}

HRESULT CKsProxyFilter::QuerySupported(REFGUID propertySet, DWORD id, DWORD* typeSupport) {
  if (typeSupport == nullptr) return E_POINTER;
  ULONG flags = 0;
  const NTSTATUS status = PropertySupport(kernelFilter_, propertySet, id, &flags);
  // A property the filter does not list comes back as an error, with *typeSupport left untouched.
  if (!NT_SUCCESS(status)) return HresultFromStatus(status);
  *typeSupport = ((flags & KSPROPERTY_TYPE_GET) != 0 ? KSPROPERTY_SUPPORT_GET : 0) |
                 ((flags & KSPROPERTY_TYPE_SET) != 0 ? KSPROPERTY_SUPPORT_SET : 0);
  return S_OK;
}

HRESULT CKsProxyFilter::GetPages(CAUUID* pages) {
  if (pages == nullptr) return E_POINTER;
  std::vector<GUID> found;
  for (const GUID& set : info_.propertySets) {
    const std::string path = kMediaSets + com::GuidToString(set) + "\\PropertyPages";
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    for (DWORD index = 0;; ++index) {
      char name[128];
      // RegEnumKeyEx overwrites the length with that of the name it found, so it is set anew for
      // each subkey.
      DWORD length = sizeof(name);
      if (RegEnumKeyEx(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      // Subkeys whose name is not a GUID are passed over.
      if (auto page = com::GuidFromString(name)) found.push_back(*page);
    }
    RegCloseKey(key);
  }
  pages->cElems = static_cast<ULONG>(found.size());
  pages->pElems = nullptr;
  // No registered pages is a success with a count of 0 and a null array. Otherwise the caller
  // frees the array with CoTaskMemFree.
  if (found.empty()) return S_OK;
  pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(found.size() * sizeof(GUID)));
  if (pages->pElems == nullptr) {
    // Keeps the count in step with the null array, so a caller that ignores the error does not
    // read through it.
    pages->cElems = 0;
    return E_OUTOFMEMORY;
  }
  std::memcpy(pages->pElems, found.data(), found.size() * sizeof(GUID));
  return S_OK;
}

}  // namespace ksproxy
