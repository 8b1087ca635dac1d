#pragma once
// An enumerator over a snapshot of interface pointers (IEnumFilters, IEnumMoniker): holds a reference on each
// item, hands out AddRef'ed items in order, and clones at its position.

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

#include "Platform/Com/Unknown.h"

namespace dshow {

// TEnum is the enumerator interface with the iid Iid, TItem the interface it lists. With
// kFetchedNeededForMany, a Next of more than one item without a count to fill is refused.
template <typename TEnum, typename TItem, const IID& Iid, bool kFetchedNeededForMany>
class InterfaceListEnum final : public TEnum {
 public:
  explicit InterfaceListEnum(std::vector<TItem*> items, size_t position = 0)
      : m_items(std::move(items)), m_position(position) {
    for (auto* item : m_items) item->AddRef();
  }
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == Iid) {
      *object = static_cast<TEnum*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++m_cRef); }
  ULONG Release() override {
    LONG count = --m_cRef;
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
  }
  HRESULT Next(ULONG count, TItem** items, ULONG* fetched) override {
    if (items == nullptr) return E_POINTER;
    if (kFetchedNeededForMany && fetched == nullptr && count > 1) return E_INVALIDARG;
    ULONG n = 0;
    while (n < count && m_position < m_items.size()) {
      items[n] = m_items[m_position++];
      items[n++]->AddRef();
    }
    if (fetched != nullptr) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    m_position = std::min(m_items.size(), m_position + count);
    return m_position < m_items.size() ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    m_position = 0;
    return S_OK;
  }
  HRESULT Clone(TEnum** copy) override {
    if (copy == nullptr) return E_POINTER;
    *copy = new (std::nothrow) InterfaceListEnum(m_items, m_position);
    return *copy != nullptr ? S_OK : E_OUTOFMEMORY;
  }

 private:
  ~InterfaceListEnum() {
    for (auto* item : m_items) item->Release();
  }
  std::atomic<LONG> m_cRef{1};
  std::vector<TItem*> m_items;
  size_t m_position;
};

}  // namespace dshow
