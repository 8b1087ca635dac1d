#pragma once
// The settings page of the stream file writer ("BinProp") and of the network sender ("NetProp"): a property
// page over the filter's settings interface with the two check boxes of StreamSettingsPageLogic. The page has
// no window of its own here: the boxes' state is kept and applied, and Activate only reads it from the
// filter. One implementation; each filter names its own settings interface and class.

#include <new>

#include "Filters/Common/StreamSettingsPageLogic.h"
#include "Platform/Com/ComApi.h"
#include "Platform/Com/OleString.h"
#include "Platform/DirectShow/CUnknown.h"
#include "Platform/DirectShow/PropertyPageInterfaces.h"

template <typename TSettings>
class CStreamSettingsPage : public CUnknown, public IPropertyPage {
 public:
  CStreamSettingsPage(const char* name, REFIID settingsIid, LPUNKNOWN outer, HRESULT* result)
      : CUnknown(name, outer, result), m_settingsIid(settingsIid) {}
  ~CStreamSettingsPage() override {
    if (m_pSite) m_pSite->Release();
  }

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IPropertyPage) return GetInterface(static_cast<IPropertyPage*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(iid, object);
  }

  HRESULT SetPageSite(IPropertyPageSite* site) override {
    if (site) site->AddRef();
    if (m_pSite) m_pSite->Release();
    m_pSite = site;
    return S_OK;
  }
  HRESULT Activate(HWND, const RECT*, BOOL) override {
    m_logic.Activate();
    return S_OK;
  }
  HRESULT Deactivate() override { return S_OK; }
  HRESULT GetPageInfo(PROPPAGEINFO* info) override {
    if (info == nullptr) return E_POINTER;
    *info = PROPPAGEINFO{};
    info->cb = sizeof *info;
    info->pszTitle = com::CoTaskMemString(kStreamSettingsTitle);
    // 195 x 63 dialog units of an 8-point font: about 293 x 103 pixels.
    info->size = {293, 103};
    return info->pszTitle ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT SetObjects(ULONG count, IUnknown** objects) override {
    if (count == 0) {
      m_logic.Disconnect();
      return S_OK;
    }
    if (objects == nullptr) return E_POINTER;
    return m_logic.Connect(objects[0], m_settingsIid);
  }
  HRESULT Show(UINT) override { return S_OK; }
  HRESULT Move(const RECT*) override { return S_OK; }
  HRESULT IsPageDirty() override { return m_logic.Dirty() ? S_OK : S_FALSE; }
  HRESULT Apply() override { return m_logic.Apply(); }
  HRESULT Help(LPCOLESTR) override { return E_NOTIMPL; }

  // A click on a check box (command notification 0): marks the page dirty and tells the page site.
  void OnClick(int id) {
    if (m_logic.Click(id) && m_pSite) m_pSite->OnStatusChange(PROPPAGESTATUS_DIRTY);
  }
  StreamSettingsPageLogic<TSettings>& Logic() { return m_logic; }

 protected:
  // Class factory entry of a page class TPage derived from this one.
  template <typename TPage>
  static CUnknown* Create(LPUNKNOWN outer, HRESULT* result) {
    auto* page = new (std::nothrow) TPage(outer, result);
    if (page == nullptr && result) *result = E_OUTOFMEMORY;
    return page;
  }

 private:
  const IID m_settingsIid;
  IPropertyPageSite* m_pSite = nullptr;
  StreamSettingsPageLogic<TSettings> m_logic;
};
