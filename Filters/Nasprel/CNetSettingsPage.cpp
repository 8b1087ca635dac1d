/*
 * Passes the property page calls on to m_logic, which connects to the object being edited, tracks
 * whether anything changed and applies it. SetObjects makes or drops that connection, and a click
 * that changes something is reported to the page site, on which the page holds its own reference.
 * Deactivate, Show and Move have nothing to do and just succeed.
 */
#include "Filters/Nasprel/CNetSettingsPage.h"

#include <new>

#include "Platform/Com/ComApi.h"
#include "Platform/Com/OleString.h"

CUnknown* CNetSettingsPage::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
  auto* page = new (std::nothrow) CNetSettingsPage(outer, result);
  // When the allocation fails the constructor never runs, so the error has to be stored here.
  if (page == nullptr && result) *result = E_OUTOFMEMORY;
  return page;
}

CNetSettingsPage::CNetSettingsPage(LPUNKNOWN outer, HRESULT* result)
    : CUnknown("Net settings page", outer, result) {}

CNetSettingsPage::~CNetSettingsPage() {
  if (m_pSite) m_pSite->Release();
}

HRESULT CNetSettingsPage::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IPropertyPage) return GetInterface(static_cast<IPropertyPage*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT CNetSettingsPage::SetPageSite(IPropertyPageSite* site) {
  // The new site is referenced before the old one is released, so passing the same site again
  // cannot drop its last reference.
  if (site) site->AddRef();
  if (m_pSite) m_pSite->Release();
  m_pSite = site;
  return S_OK;
}

HRESULT CNetSettingsPage::Activate(HWND, const RECT*, BOOL) {
  m_logic.Activate();
  return S_OK;
}

HRESULT CNetSettingsPage::Deactivate() {
  return S_OK;
}

HRESULT CNetSettingsPage::GetPageInfo(PROPPAGEINFO* info) {
  if (info == nullptr) return E_POINTER;
  *info = PROPPAGEINFO{};
  info->cb = sizeof *info;
  // The title is task memory that passes to the caller, who frees it.
  info->pszTitle = com::CoTaskMemString(kStreamSettingsTitle);
  // 195 x 63 dialog units of an 8-point font: about 293 x 103 pixels.
  info->size = {293, 103};
  return info->pszTitle ? S_OK : E_OUTOFMEMORY;
}

HRESULT CNetSettingsPage::SetObjects(ULONG count, IUnknown** objects) {
  // A count of zero means let go of the object. It is tested before the array, which may then be
  // null.
  if (count == 0) {
    m_logic.Disconnect();
    return S_OK;
  }
  if (objects == nullptr) return E_POINTER;
  return m_logic.Connect(objects[0], IID_INetStreamSettings);
}

HRESULT CNetSettingsPage::Show(UINT) {
  return S_OK;
}

HRESULT CNetSettingsPage::Move(const RECT*) {
  return S_OK;
}

HRESULT CNetSettingsPage::IsPageDirty() {
  // S_FALSE is also a success code, so callers must compare with S_OK instead of using SUCCEEDED.
  return m_logic.Dirty() ? S_OK : S_FALSE;
}

HRESULT CNetSettingsPage::Apply() {
  return m_logic.Apply();
}

HRESULT CNetSettingsPage::Help(LPCOLESTR) {
  return E_NOTIMPL;
}

void CNetSettingsPage::OnClick(int id) {
  if (m_logic.Click(id) && m_pSite) m_pSite->OnStatusChange(PROPPAGESTATUS_DIRTY);
}
