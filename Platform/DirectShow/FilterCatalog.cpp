/*
 * Keeps the process-wide list of filters that graph building can choose from, and creates
 * instances of them. Setup records are first turned into RegisteredFilter values that own their
 * strings and lists, then stored next to a creation function. Listing merges these entries with
 * the registry's and sorts by merit; creation tries the stored function first and falls back to
 * COM. The entry list is shared between threads, so m_lock is held while it is read or changed,
 * but not while a filter is being created.
 */
#include <algorithm>
#include <mutex>

#include "Platform/Com/ComApi.h"
#include "Platform/DirectShow/CUnknown.h"
#include "Platform/DirectShow/ClassFactoryTemplates.h"
#include "Platform/DirectShow/FilterSetup.h"

namespace dshow {

RegisteredFilter FromSetup(const AMOVIESETUP_FILTER& setup) {
  RegisteredFilter filter;
  filter.clsid = setup.clsID != nullptr ? *setup.clsID : GUID_NULL;
  filter.name = setup.strName != nullptr ? setup.strName : u"";
  filter.merit = setup.dwMerit;
  for (UINT i = 0; i < setup.nPins; ++i) {
    const AMOVIESETUP_PIN& pin = setup.lpPin[i];
    RegisteredPin registered;
    registered.name = pin.strName != nullptr ? pin.strName : u"";
    registered.output = pin.bOutput != FALSE;
    registered.rendered = pin.bRendered != FALSE;
    for (UINT t = 0; t < pin.nMediaTypes; ++t) {
      const REGPINTYPES& type = pin.lpMediaType[t];
      // A null type pointer becomes GUID_NULL, which matches anything, so later matching never has
      // to test for null.
      registered.types.emplace_back(type.clsMajorType != nullptr ? *type.clsMajorType : GUID_NULL,
                                    type.clsMinorType != nullptr ? *type.clsMinorType : GUID_NULL);
    }
    filter.pins.push_back(std::move(registered));
  }
  return filter;
}

FilterCatalog& FilterCatalog::Instance() {
  static FilterCatalog catalog;
  return catalog;
}

void FilterCatalog::Register(const RegisteredFilter& filter, Create create) {
  std::lock_guard lock(m_lock);
  // A class that is already listed is replaced where it stands, so there is at most one entry per
  // clsid and its place among filters of equal merit is kept.
  for (auto& entry : m_entries) {
    if (entry.filter.clsid == filter.clsid) {
      entry = Entry{filter, std::move(create)};
      return;
    }
  }
  m_entries.push_back(Entry{filter, std::move(create)});
}

void FilterCatalog::Register(const AMOVIESETUP_FILTER& setup, LPFNNewCOMObject create) {
  Register(FromSetup(setup), [create](IBaseFilter** filter) -> HRESULT {
    HRESULT hr = S_OK;
    CUnknown* object = create(nullptr, &hr);
    if (object == nullptr) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    if (FAILED(hr)) {
      // No reference has been taken yet, so the object is deleted directly rather than released.
      delete object;
      return hr;
    }
    // A temporary reference spans the query. If the query fails, the release destroys the object;
    // if it succeeds, the caller's reference keeps it alive.
    object->NonDelegatingAddRef();
    hr = object->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(filter));
    object->NonDelegatingRelease();
    return hr;
  });
}

void FilterCatalog::Unregister(REFCLSID clsid) {
  std::lock_guard lock(m_lock);
  std::erase_if(m_entries, [&](const Entry& entry) { return entry.filter.clsid == clsid; });
}

std::vector<RegisteredFilter> FilterCatalog::FiltersByMerit() const {
  std::vector<RegisteredFilter> filters;
  {
    std::lock_guard lock(m_lock);
    for (const auto& entry : m_entries) filters.push_back(entry.filter);
  }
  // Then what plug-ins registered in the registry (a class registered both ways counts once).
  for (auto& registered : ReadRegisteredFilters()) {
    bool known = std::any_of(filters.begin(), filters.end(),
                             [&](const auto& f) { return f.clsid == registered.clsid; });
    if (!known) filters.push_back(std::move(registered));
  }
  // The sort must be stable to keep this process's filters ahead of the registry's at equal merit:
  // own A(5) and B(9) with registry C(9) give B, C, A.
  std::stable_sort(filters.begin(), filters.end(),
                   [](const RegisteredFilter& a, const RegisteredFilter& b) { return a.merit > b.merit; });
  return filters;
}

HRESULT FilterCatalog::CreateInstance(REFCLSID clsid, IBaseFilter** filter) const {
  if (filter == nullptr) return E_POINTER;
  *filter = nullptr;
  // The function is copied out and called after the lock is released. The mutex is not recursive,
  // so a filter that used the catalog while being created would otherwise deadlock.
  Create create;
  {
    std::lock_guard lock(m_lock);
    for (const auto& entry : m_entries)
      if (entry.filter.clsid == clsid) create = entry.create;
  }
  if (create) return create(filter);
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                          reinterpret_cast<void**>(filter));
}

}  // namespace dshow
