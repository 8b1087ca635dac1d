#pragma once
// Registration data of a filter (name, merit, pins and their types) and the catalog of registered filters
// that intelligent connection and rendering draw on.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/DirectShow/FilterInterfaces.h"

class CUnknown;

struct REGPINTYPES {
  const CLSID* clsMajorType;  // null or GUID_NULL: any
  const CLSID* clsMinorType;
};
using AMOVIESETUP_MEDIATYPE = REGPINTYPES;

struct AMOVIESETUP_PIN {
  LPCWSTR strName;
  BOOL bRendered;
  BOOL bOutput;
  BOOL bZero;
  BOOL bMany;
  const CLSID* clsConnectsToFilter;
  LPCWSTR strConnectsToPin;
  UINT nMediaTypes;
  const AMOVIESETUP_MEDIATYPE* lpMediaType;
};

struct AMOVIESETUP_FILTER {
  const CLSID* clsID;
  LPCWSTR strName;
  DWORD dwMerit;
  UINT nPins;
  const AMOVIESETUP_PIN* lpPin;
};

// Makes a new object; the result is reported through `result`.
using LPFNNewCOMObject = CUnknown* (*)(LPUNKNOWN outer, HRESULT* result);

namespace dshow {

struct RegisteredPin {
  std::u16string name;
  bool output = false;
  bool rendered = false;
  std::vector<std::pair<GUID, GUID>> types;  // (major, sub); GUID_NULL matches anything
};

struct RegisteredFilter {
  CLSID clsid{};
  std::u16string name;
  DWORD merit = 0;
  std::vector<RegisteredPin> pins;
};

RegisteredFilter FromSetup(const AMOVIESETUP_FILTER& setup);

// The filters that intelligent connection may insert: those registered in this process with a creation
// function, and those that plug-ins registered in the registry (created with CoCreateInstance).
class FilterCatalog {
 public:
  using Create = std::function<HRESULT(IBaseFilter** filter)>;

  static FilterCatalog& Instance();

  void Register(const RegisteredFilter& filter, Create create);
  void Register(const AMOVIESETUP_FILTER& setup, LPFNNewCOMObject create);
  void Unregister(REFCLSID clsid);
  // Every registered filter, highest merit first (this process's before the registry's among equals).
  std::vector<RegisteredFilter> FiltersByMerit() const;
  // A new instance of a registered class, with one reference for the caller.
  HRESULT CreateInstance(REFCLSID clsid, IBaseFilter** filter) const;

 private:
  struct Entry {
    RegisteredFilter filter;
    Create create;
  };
  mutable std::mutex m_lock;
  std::vector<Entry> m_entries;
};

}  // namespace dshow
