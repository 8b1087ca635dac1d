/*
 * Implements the host's side of a property page as a small state machine over the derived page's
 * hooks. A window exists between Activate and Deactivate, a site between two SetPageSite calls,
 * and an object between SetObjects with 1 and with 0. Calls that do not fit the current state
 * return E_UNEXPECTED.
 */
#include "Platform/DirectShow/CBasePropertyPage.h"

#include <cstring>

#include "Platform/DirectShow/MediaType.h"
#include "Platform/DirectShow/WideText.h"

CBasePropertyPage::CBasePropertyPage(LPCSTR objectName, LPUNKNOWN outer, int dialogId, int titleId)
    : CUnknown(objectName, outer), m_DialogId(dialogId), m_TitleId(titleId) {}

CBasePropertyPage::~CBasePropertyPage() {
  if (m_pPageSite != nullptr) m_pPageSite->Release();
}

HRESULT CBasePropertyPage::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IPropertyPage) return GetInterface(static_cast<IPropertyPage*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

// A site cannot be replaced directly: the old one must first be cleared with null, which gives its
// reference back.
HRESULT CBasePropertyPage::SetPageSite(IPropertyPageSite* site) {
  if (site != nullptr) {
    if (m_pPageSite != nullptr) return E_UNEXPECTED;
    site->AddRef();
    m_pPageSite = site;
  } else {
    if (m_pPageSite == nullptr) return E_UNEXPECTED;
    m_pPageSite->Release();
    m_pPageSite = nullptr;
  }
  return S_OK;
}

HRESULT CBasePropertyPage::Activate(HWND parent, const RECT* rect, BOOL /*modal*/) {
  if (rect == nullptr) return E_POINTER;
  if (m_hwnd != nullptr) return E_UNEXPECTED;
  m_hwnd = CreatePageWindow(parent);
  if (m_hwnd == nullptr) return E_OUTOFMEMORY;
  // The page shows what OnActivate could make of its object: a page that could not read its settings
  // stays up (and reports it itself), so its result is not looked at.
  OnActivate();
  // The window is placed and shown only after OnActivate has had the chance to fill it. Both calls
  // need m_hwnd to be set.
  Move(rect);
  return Show(1);
}

HRESULT CBasePropertyPage::Deactivate() {
  if (m_hwnd == nullptr) return E_UNEXPECTED;
  HRESULT hr = OnDeactivate();
  // When the hook refuses, the window and m_hwnd stay, so the page is still active and Deactivate
  // can be called again.
  if (FAILED(hr)) return hr;
  DestroyPageWindow(m_hwnd);
  m_hwnd = nullptr;
  return S_OK;
}

HRESULT CBasePropertyPage::GetPageInfo(PROPPAGEINFO* info) {
  if (info == nullptr) return E_POINTER;
  // Fields not filled in below stay zero for the host.
  std::memset(info, 0, sizeof *info);
  std::u16string title = GetTitle();
  info->cb = sizeof(PROPPAGEINFO);
  // The host gets its own copy because title ends with this function.
  info->pszTitle = dshow::TaskWideCopy(title.c_str());
  if (info->pszTitle == nullptr) return E_OUTOFMEMORY;
  info->size = GetPageSize();
  return S_OK;
}

HRESULT CBasePropertyPage::SetObjects(ULONG count, IUnknown** objects) {
  if (count == 1) {
    if (objects == nullptr || objects[0] == nullptr) return E_POINTER;
    // Set before the hook so that OnConnect already sees the page as connected, and taken back if
    // it fails.
    m_bObjectSet = TRUE;
    HRESULT hr = OnConnect(objects[0]);
    if (FAILED(hr)) m_bObjectSet = FALSE;
    return hr;
  }
  if (count == 0) {
    m_bObjectSet = FALSE;
    return OnDisconnect();
  }
  return E_UNEXPECTED;
}

HRESULT CBasePropertyPage::Show(UINT showCommand) {
  if (m_hwnd == nullptr) return E_UNEXPECTED;
  ShowPageWindow(m_hwnd, showCommand != 0);
  return S_OK;
}

HRESULT CBasePropertyPage::Move(const RECT* rect) {
  if (rect == nullptr) return E_POINTER;
  if (m_hwnd == nullptr) return E_UNEXPECTED;
  MovePageWindow(m_hwnd, *rect);
  return S_OK;
}

HRESULT CBasePropertyPage::IsPageDirty() {
  return m_bDirty ? S_OK : S_FALSE;
}

HRESULT CBasePropertyPage::Apply() {
  // A missing object or site is an error even when nothing has changed; only then does a clean
  // page succeed without calling the hook. A failed OnApplyChanges leaves the page dirty, so the
  // changes can be applied again.
  if (!m_bObjectSet) return E_UNEXPECTED;
  if (m_pPageSite == nullptr) return E_UNEXPECTED;
  if (!m_bDirty) return S_OK;
  HRESULT hr = OnApplyChanges();
  if (SUCCEEDED(hr)) m_bDirty = FALSE;
  return hr;
}

HRESULT CBasePropertyPage::Help(LPCOLESTR /*helpDir*/) {
  return E_NOTIMPL;
}

void CBasePropertyPage::SetDirty() {
  // Marked first, so a site that asks IsPageDirty from within OnStatusChange gets S_OK.
  m_bDirty = TRUE;
  if (m_pPageSite != nullptr) m_pPageSite->OnStatusChange(PROPPAGESTATUS_DIRTY);
}

// Fills the list with one page id in newly allocated task memory, which then belongs to the
// caller. If the allocation fails, the list is left empty, with a null pointer and a count of 0.
HRESULT GetOnePage(CAUUID* pages, const CLSID& page) {
  if (pages == nullptr) return E_POINTER;
  pages->pElems = static_cast<GUID*>(dshow::TaskMemAlloc(sizeof(GUID)));
  if (pages->pElems == nullptr) {
    pages->cElems = 0;
    return E_OUTOFMEMORY;
  }
  pages->cElems = 1;
  pages->pElems[0] = page;
  return S_OK;
}
