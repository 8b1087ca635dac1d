#pragma once
// The base of COM objects that can be aggregated: one reference count, a non-delegating inner unknown,
// and every interface's IUnknown methods delegating to the owner (the outer object when aggregated, the
// inner unknown otherwise). The media graph layer's base of the filter classes (CUnknown) builds on it.
//
//   class Counter : public com::AggregatableUnknown, public ICounter {
//    public:
//     explicit Counter(IUnknown* outer) : AggregatableUnknown(outer) {}
//     ZTC_DELEGATING_IUNKNOWN
//     HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
//       if (riid == IID_ICounter) return GetInterface(static_cast<ICounter*>(this), ppv);
//       return AggregatableUnknown::NonDelegatingQueryInterface(riid, ppv);
//     }
//   };
//   ... com::CreateAggregatable<Counter>(outer, riid, ppv)

#include <atomic>
#include <new>

#include "Platform/Com/Unknown.h"

namespace com {

struct INonDelegatingUnknown {
  virtual HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) = 0;
  virtual ULONG NonDelegatingAddRef() = 0;
  virtual ULONG NonDelegatingRelease() = 0;

 protected:
  ~INonDelegatingUnknown() = default;
};

class AggregatableUnknown : public INonDelegatingUnknown {
 public:
  // outer null: not aggregated. The count starts at 0; the creator's first query takes the first reference.
  explicit AggregatableUnknown(IUnknown* outer) : owner_(outer ? outer : &inner_), inner_(*this) {}
  AggregatableUnknown(const AggregatableUnknown&) = delete;
  AggregatableUnknown& operator=(const AggregatableUnknown&) = delete;
  virtual ~AggregatableUnknown() = default;

  // The unknown that every interface's QueryInterface, AddRef and Release go to.
  IUnknown* GetOwner() const { return owner_; }
  // The non-delegating unknown, which an aggregating outer object keeps and releases last.
  IUnknown* GetInnerUnknown() { return &inner_; }

  // IID_IUnknown gives the inner unknown; derived classes add their interfaces and end with this.
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown) return GetInterface(&inner_, ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG NonDelegatingAddRef() override { return ++references_; }
  ULONG NonDelegatingRelease() override {
    ULONG left = --references_;
    if (left == 0) {
      // Guards against a release in the destructor of a derived class ending up here again.
      references_ = 1;
      delete this;
      return 0;
    }
    return left;
  }

  // Hands out an interface with a reference (taken through the owner, so that one count holds).
  static HRESULT GetInterface(IUnknown* itf, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = itf;
    itf->AddRef();
    return S_OK;
  }

 private:
  class InnerUnknown final : public IUnknown {
   public:
    explicit InnerUnknown(AggregatableUnknown& object) : object_(object) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
      return object_.NonDelegatingQueryInterface(riid, ppv);
    }
    ULONG AddRef() override { return object_.NonDelegatingAddRef(); }
    ULONG Release() override { return object_.NonDelegatingRelease(); }

   private:
    AggregatableUnknown& object_;
  };

  IUnknown* const owner_;
  InnerUnknown inner_;
  std::atomic<ULONG> references_{0};
};

// Creation function for a class T(IUnknown* outer) derived from AggregatableUnknown: fits ClassEntry.
template <class T>
HRESULT CreateAggregatable(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  T* object = new (std::nothrow) T(outer);
  if (!object) return E_OUTOFMEMORY;
  object->NonDelegatingAddRef();
  HRESULT hr = object->NonDelegatingQueryInterface(riid, ppv);
  object->NonDelegatingRelease();  // deletes the object when the query failed
  return hr;
}

}  // namespace com

// IUnknown of every interface of an AggregatableUnknown object: to the owner.
#define ZTC_DELEGATING_IUNKNOWN                              \
  HRESULT QueryInterface(REFIID riid, void** ppv) override { \
    return GetOwner()->QueryInterface(riid, ppv);            \
  }                                                          \
  ULONG AddRef() override {                                  \
    return GetOwner()->AddRef();                             \
  }                                                          \
  ULONG Release() override {                                 \
    return GetOwner()->Release();                            \
  }
