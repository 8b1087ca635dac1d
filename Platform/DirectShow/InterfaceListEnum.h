#pragma once
// An enumerator over a snapshot of interface pointers (IEnumFilters, IEnumMoniker): holds a reference on each
// item, hands out AddRef'ed items in order, and clones at its position.

#include <algorithm>
#include <new>
#include <vector>

#include "Platform/Com/ComObject.h"

namespace dshow {

// TEnum is the enumerator interface with the iid Iid, TItem the interface it lists. With
// kFetchedNeededForMany, a Next of more than one item without a count to fill is refused.
template <typename TEnum, typename TItem, const IID& Iid, bool kFetchedNeededForMany>
class InterfaceListEnum final : public com::Object<com::Implements<TEnum, Iid>> {
 public:
  explicit InterfaceListEnum(std::vector<TItem*> items, size_t position = 0)
      : com::Object<com::Implements<TEnum, Iid>>(1), m_items(std::move(items)), m_position(position) {
    for (auto* item : m_items) item->AddRef();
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
  ~InterfaceListEnum() override {
    for (auto* item : m_items) item->Release();
  }
  std::vector<TItem*> m_items;
  size_t m_position;
};

}  // namespace dshow
