#pragma once
// The reference-counted object base of the filter classes, with the non-delegating IUnknown that makes an
// object usable on its own or aggregated into an outer object.

#include <atomic>

#include "Platform/Com/Unknown.h"

struct INonDelegatingUnknown {
  virtual HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG NonDelegatingAddRef() = 0;
  virtual ULONG NonDelegatingRelease() = 0;

 protected:
  ~INonDelegatingUnknown() = default;
};

class CUnknown : public INonDelegatingUnknown {
 public:
  // `outer` is the controlling object when aggregated; null makes the object its own owner. The name is a
  // debugging aid only.
  CUnknown(LPCSTR objectName, LPUNKNOWN outer, HRESULT* result = nullptr);
  CUnknown(const CUnknown&) = delete;
  CUnknown& operator=(const CUnknown&) = delete;
  virtual ~CUnknown();

  // The IUnknown that the object's interfaces forward to: the outer object, or this object's own.
  LPUNKNOWN GetOwner() const { return m_pUnknown; }
  // This object's own IUnknown (the inner one that an aggregating outer object keeps).
  LPUNKNOWN GetInner() { return &m_inner; }
  LPCSTR Name() const { return m_pName; }

  // Answers IUnknown only.
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;
  ULONG NonDelegatingAddRef() override;
  // Deletes the object when the count reaches 0.
  ULONG NonDelegatingRelease() override;

 protected:
  std::atomic<LONG> m_cRef{0};

 private:
  // Turns the non-delegating methods into a real IUnknown without casting between unrelated classes.
  struct InnerUnknown final : IUnknown {
    explicit InnerUnknown(CUnknown* self) : self(self) {}
    HRESULT QueryInterface(REFIID iid, void** object) override {
      return self->NonDelegatingQueryInterface(iid, object);
    }
    ULONG AddRef() override { return self->NonDelegatingAddRef(); }
    ULONG Release() override { return self->NonDelegatingRelease(); }
    CUnknown* self;
  };

  LPCSTR m_pName;
  InnerUnknown m_inner{this};
  LPUNKNOWN m_pUnknown;
};

// Hands out `unknown` (already cast to the interface asked for) with one reference.
HRESULT GetInterface(LPUNKNOWN unknown, void** object);

// The three IUnknown methods of an interface part, forwarded to the owner.
#define DECLARE_IUNKNOWN                                       \
  HRESULT QueryInterface(REFIID iid, void** object) override { \
    return GetOwner()->QueryInterface(iid, object);            \
  }                                                            \
  ULONG AddRef() override {                                    \
    return GetOwner()->AddRef();                               \
  }                                                            \
  ULONG Release() override {                                   \
    return GetOwner()->Release();                              \
  }
