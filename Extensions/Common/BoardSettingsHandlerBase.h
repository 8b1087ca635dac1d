#pragma once
// What the interface handlers of the three proxy extensions share: a handler lives only aggregated inside
// the proxy of a board filter, answers its board control interface (IID = the property set GUID) and turns
// each method into one request on the proxy's IKsPropertySet. Each extension's handler derives from this
// with its interface and adds the methods, each one GetProperty or SetProperty.

#include <new>

#include "Platform/Com/ComPtr.h"
#include "Platform/DirectShow/CUnknown.h"
#include "Platform/DirectShow/DirectShowTypes.h"
#include "Platform/DirectShow/KsInterfaces.h"

// Handler gives kName, the handler's object name, and inherits the constructor.
template <class Handler, class Interface>
class BoardSettingsHandlerBase : public CUnknown, public Interface {
 public:
  DECLARE_IUNKNOWN

  // propertySet is the outer object's IKsPropertySet; it is also the owner that the IUnknown methods of the
  // interface go to. It is held without a reference: the handler lives inside the object that owns it, and a
  // reference would keep that object alive for ever.
  explicit BoardSettingsHandlerBase(IKsPropertySet* propertySet)
      : CUnknown(Handler::kName, propertySet),
        propertySet(propertySet),
        propertySetGuid_(com::IidOf<Interface>()) {}

  // The creation function for the class factory table: only aggregated (VFW_E_NEED_OWNER without an outer
  // object), on an outer object that answers IKsPropertySet.
  static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* result) {
    if (outer == nullptr) {
      *result = VFW_E_NEED_OWNER;
      return nullptr;
    }
    IKsPropertySet* propertySet = nullptr;
    HRESULT hr = outer->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&propertySet));
    if (FAILED(hr)) {
      *result = hr;
      return nullptr;
    }
    Handler* handler = new (std::nothrow) Handler(propertySet);
    if (handler == nullptr) hr = E_OUTOFMEMORY;
    propertySet->Release();
    *result = hr;
    return handler;
  }

  // The board control interface for the set GUID (one reference through the owner); IUnknown from the
  // base; E_NOINTERFACE otherwise.
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == propertySetGuid_) return GetInterface(static_cast<Interface*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(iid, object);
  }

 protected:
  // The caller's buffer goes as the instance data and as the property data (the chip register Get reads the
  // memory window addresses from it); the byte count returned is not needed.
  HRESULT GetProperty(DWORD id, void* buffer, DWORD size) {
    DWORD returned = 0;
    return propertySet->Get(propertySetGuid_, id, buffer, size, buffer, size, &returned);
  }
  HRESULT SetProperty(DWORD id, void* buffer, DWORD size) {
    return propertySet->Set(propertySetGuid_, id, nullptr, 0, buffer, size);
  }

  IKsPropertySet* const propertySet;

 private:
  const GUID propertySetGuid_;
};
