#pragma once
// "NetProp", the network sender's settings page: a property page over INetStreamSettings with the two check
// boxes of the shared page logic. The page has no window of its own here: the boxes' state is kept and
// applied, and Activate only reads it from the filter.

#include "Filters/Common/StreamFilterInterfaces.h"
#include "Filters/Common/StreamSettingsPageLogic.h"
#include "Platform/DirectShow/CUnknown.h"
#include "Platform/DirectShow/PropertyPageInterfaces.h"

class CNetSettingsPage : public CUnknown, public IPropertyPage {
 public:
  static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* result);
  CNetSettingsPage(LPUNKNOWN outer, HRESULT* result);
  ~CNetSettingsPage() override;

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

  HRESULT SetPageSite(IPropertyPageSite* site) override;
  HRESULT Activate(HWND parent, const RECT* rect, BOOL modal) override;
  HRESULT Deactivate() override;
  HRESULT GetPageInfo(PROPPAGEINFO* info) override;
  HRESULT SetObjects(ULONG count, IUnknown** objects) override;
  HRESULT Show(UINT showCommand) override;
  HRESULT Move(const RECT* rect) override;
  HRESULT IsPageDirty() override;
  HRESULT Apply() override;
  HRESULT Help(LPCOLESTR helpDir) override;

  // A click on a check box (command notification 0): marks the page dirty and tells the page site.
  void OnClick(int id);
  StreamSettingsPageLogic<INetStreamSettings>& Logic() { return m_logic; }

 private:
  IPropertyPageSite* m_pSite = nullptr;
  StreamSettingsPageLogic<INetStreamSettings> m_logic;
};
