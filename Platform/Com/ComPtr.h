/*
 * Holds one COM reference per non-empty pointer and ties it to the life of a C++ object. Copying
 * adds a reference, moving and Detach hand it over, and Release or the destructor gives it up. The
 * typed queries get their IID from a trait specialised for each interface, so an interface without
 * one fails to compile there. CComQIPtr fills the same pointer by QueryInterface instead of by
 * AddRef.
 */
#pragma once
// CComPtr: a counted reference to a COM interface, released when it goes.
//
// Interfaces name their IID for the typed queries with ZTC_INTERFACE_IID(IFoo) (at global scope, after
// IID_IFoo is declared); IID_PPV_ARGS(&p) then gives the IID and the out pointer of p.

#include <memory>
#include <type_traits>
#include <utility>

#include "Platform/Com/ComApi.h"

namespace com {

template <class T>
struct InterfaceTraits;  // Iid(): the IID of T

// Strips const and volatile first, so a pointer to a const interface finds the same
// specialisation.
template <class T>
constexpr const IID& IidOf() {
  return InterfaceTraits<std::remove_cv_t<T>>::Iid();
}

}  // namespace com

#define ZTC_INTERFACE_IID(Interface)                              \
  template <>                                                     \
  struct com::InterfaceTraits<Interface> {                        \
    static constexpr const IID& Iid() { return IID_##Interface; } \
  }

ZTC_INTERFACE_IID(IUnknown);
ZTC_INTERFACE_IID(IClassFactory);

// For a CComPtr<IFoo> p, &p is IFoo**, so *(pp) has type IFoo*& and the two traits reduce it to
// IFoo.
#define IID_PPV_ARGS(pp)                                                           \
  ::com::IidOf<std::remove_pointer_t<std::remove_reference_t<decltype(*(pp))>>>(), \
      reinterpret_cast<void**>(pp)

template <class T>
class CComPtr {
 public:
  CComPtr() = default;
  CComPtr(std::nullptr_t) {}
  // Adds a reference of its own. A pointer that already carries one for the caller belongs in
  // Attach, or that reference is leaked.
  CComPtr(T* p) : p(p) {
    if (p) p->AddRef();
  }
  CComPtr(const CComPtr& other) : CComPtr(other.p) {}
  CComPtr(CComPtr&& other) noexcept : p(std::exchange(other.p, nullptr)) {}
  ~CComPtr() { Release(); }

  CComPtr& operator=(T* other) {
    // The new reference comes before the release: on assigning the pointer already held, releasing
    // first could destroy the object.
    if (other) other->AddRef();
    Release();
    p = other;
    return *this;
  }
  CComPtr& operator=(const CComPtr& other) { return *this = other.p; }
  CComPtr& operator=(CComPtr&& other) noexcept {
    if (this != std::addressof(other)) {
      Release();
      p = std::exchange(other.p, nullptr);
    }
    return *this;
  }

  operator T*() const { return p; }
  T* operator->() const { return p; }
  T& operator*() const { return *p; }
  // For out parameters: the pointer must be empty.
  T** operator&() { return &p; }
  bool operator!() const { return p == nullptr; }

  void Release() {
    // Empties p before the call, so code run by the object's destructor finds this pointer already
    // null and cannot release it twice.
    if (T* held = std::exchange(p, nullptr)) held->Release();
  }
  // Takes over the caller's reference without AddRef; Detach is the reverse, and its caller must
  // then release.
  void Attach(T* other) {
    Release();
    p = other;
  }
  T* Detach() { return std::exchange(p, nullptr); }
  HRESULT CopyTo(T** out) const {
    if (!out) return E_POINTER;
    *out = p;
    if (p) p->AddRef();
    return S_OK;
  }
  template <class Q>
  HRESULT QueryInterface(Q** out) const {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!p) return E_POINTER;
    return p->QueryInterface(com::IidOf<Q>(), reinterpret_cast<void**>(out));
  }
  HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL) {
    // Gives up the old object first, since the raw out pointer below would overwrite it without a
    // release.
    Release();
    return ::CoCreateInstance(clsid, outer, context, com::IidOf<T>(), reinterpret_cast<void**>(&p));
  }
  bool IsEqualObject(IUnknown* other) const {
    if (!p && !other) return true;
    if (!p || !other) return false;
    // Two interfaces of one object may have different addresses, but COM requires a query for
    // IID_IUnknown to give the same pointer each time, so those results are compared.
    CComPtr<IUnknown> mine, theirs;
    p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&mine));
    other->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&theirs));
    return mine.p == theirs.p;
  }

  T* p = nullptr;
};

// A CComPtr that queries what it is given for T.
template <class T>
class CComQIPtr : public CComPtr<T> {
 public:
  CComQIPtr() = default;
  CComQIPtr(std::nullptr_t) {}
  CComQIPtr(IUnknown* unknown) { Query(unknown); }
  template <class U>
  CComQIPtr(const CComPtr<U>& other) {
    Query(other.p);
  }
  CComQIPtr& operator=(IUnknown* unknown) {
    this->Release();
    Query(unknown);
    return *this;
  }

 private:
  // Expects p to be empty, as the query overwrites it. The result code is dropped; callers test
  // the pointer to see whether the interface was there.
  void Query(IUnknown* unknown) {
    if (unknown) unknown->QueryInterface(com::IidOf<T>(), reinterpret_cast<void**>(&this->p));
  }
};
