#pragma once
// The property page base: connects to the object whose settings it shows (SetObjects), shows its window in
// the host's frame (Activate, Show, Move, Deactivate) and applies the settings only while they are dirty.
//
// The page's window belongs to the user-interface layer: the derived page makes it in CreatePageWindow as a
// child of the host's window and destroys it in DestroyPageWindow; HWND is that layer's window handle.

#include <cstdint>
#include <string>

#include "Platform/DirectShow/CUnknown.h"
#include "Platform/DirectShow/PropertyPageInterfaces.h"

// Message parameters of the user-interface layer's windows.
using INT_PTR = std::intptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;

class CBasePropertyPage : public CUnknown, public IPropertyPage {
 public:
  // dialogId and titleId name the page's dialog template and its title text, which the derived page turns
  // into its window (CreatePageWindow) and its title (GetTitle).
  CBasePropertyPage(LPCSTR objectName, LPUNKNOWN outer, int dialogId, int titleId);
  ~CBasePropertyPage() override;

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
  // Calls OnApplyChanges only while the page is dirty; a success makes it clean.
  HRESULT Apply() override;
  HRESULT Help(LPCOLESTR helpDir) override;

  // Marks the page dirty and tells the page site.
  void SetDirty();
  // The user-interface layer delivers the messages of the page's window here (a control's notifications,
  // for instance); they go to OnReceiveMessage.
  INT_PTR ReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return OnReceiveMessage(window, message, wParam, lParam);
  }
  int DialogId() const { return m_DialogId; }
  int TitleId() const { return m_TitleId; }
  HWND PageWindow() const { return m_hwnd; }

 protected:
  // Settings hooks.
  virtual HRESULT OnConnect(IUnknown* /*object*/) { return S_OK; }
  virtual HRESULT OnDisconnect() { return S_OK; }
  virtual HRESULT OnActivate() { return S_OK; }
  virtual HRESULT OnDeactivate() { return S_OK; }
  virtual HRESULT OnApplyChanges() { return S_OK; }
  // Base: handles nothing (0).
  virtual INT_PTR OnReceiveMessage(HWND /*window*/, UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    return 0;
  }

  // Window hooks of the user-interface layer.
  virtual HWND CreatePageWindow(HWND parent) = 0;  // null: the window could not be made
  virtual void DestroyPageWindow(HWND window) = 0;
  virtual void ShowPageWindow(HWND window, bool show) = 0;
  virtual void MovePageWindow(HWND window, const RECT& rect) = 0;
  virtual SIZE GetPageSize() = 0;         // pixels
  virtual std::u16string GetTitle() = 0;  // the title text of TitleId

  BOOL m_bDirty = FALSE;
  BOOL m_bObjectSet = FALSE;
  IPropertyPageSite* m_pPageSite = nullptr;  // one reference
  HWND m_hwnd = nullptr;
  int m_DialogId;
  int m_TitleId;
};
