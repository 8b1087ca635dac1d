#pragma once
// The IUnknown of a plain (not aggregatable) heap object: one reference count, QueryInterface over a list of
// interfaces, and the last Release ending the object.
//
//   class Counter final : public com::Object<com::Implements<ICounter, IID_ICounter>> {
//    public:
//     Counter() : Object(1) {}  // the creator holds the first reference
//     ...
//    private:
//     ~Counter() override = default;
//   };
//
// The count is atomic: samples, enumerators and factories are handed between threads.

#include <atomic>

#include "Platform/Com/Unknown.h"

namespace com {

// One interface of an object and the ids that QueryInterface hands it out for (a derived interface also
// answers for the interfaces it extends, e.g. IMediaSample2 for IID_IMediaSample and IID_IMediaSample2).
template <class Interface, const IID&... Iids>
struct Implements {
  using type = Interface;
  static bool Answers(REFIID iid) { return ((iid == Iids) || ...); }
};

// Entries are Implements<...>; IID_IUnknown gives the first entry's interface.
template <class First, class... Rest>
class Object : public First::type, public Rest::type... {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || First::Answers(iid))
      *object = static_cast<typename First::type*>(this);
    else
      (void)((Rest::Answers(iid) && (*object = static_cast<typename Rest::type*>(this))) || ...);
    if (*object == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++m_references; }
  ULONG Release() override {
    ULONG left = --m_references;
    if (left == 0) LastReleased();
    return left;
  }

 protected:
  // references: what the creator holds on return of the constructor (0 when its first query takes one).
  explicit Object(ULONG references = 0) : m_references(references) {}
  virtual ~Object() = default;
  // What the last Release does: deletes the object unless the class hands it back elsewhere.
  virtual void LastReleased() { delete this; }

 private:
  std::atomic<ULONG> m_references;
};

}  // namespace com
