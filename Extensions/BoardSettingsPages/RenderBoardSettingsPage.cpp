#include "Extensions/BoardSettingsPages/RenderBoardSettingsPage.h"

#include <new>

#include "Extensions/BoardSettingsPages/PageClassIds.h"
#include "Extensions/BoardSettingsPages/PageRegisters.h"

namespace pellor {

using board_pages::RenderStrings;

CUnknown* BoardSettingsPage::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
  ModuleStateScope module(RenderStrings());
  auto* page = new (std::nothrow) BoardSettingsPage(outer);
  if (page == nullptr && result != nullptr) *result = E_OUTOFMEMORY;
  return page;
}

BoardSettingsPage::BoardSettingsPage(LPUNKNOWN outer)
    : BoardSettingsPageBase(kRenderPageName, outer, kDialogId, RenderStrings(), board_pages::kRenderMessages),
      registers(board_pages::FreshRegisterBlock()) {}

BoardSettingsPage::~BoardSettingsPage() {
  delete tree.data();
  if (settings != nullptr) settings->Release();
}

HRESULT BoardSettingsPage::OnConnect(IUnknown* object) {
  ModuleStateScope module(Strings());
  if (object == nullptr) return VFW_E_NEED_OWNER;
  return object->QueryInterface(IID_IRenderBoardSettings, reinterpret_cast<void**>(&settings));
}

HRESULT BoardSettingsPage::OnDisconnect() {
  ModuleStateScope module(Strings());
  if (settings != nullptr) settings->Release();
  settings = nullptr;
  return S_OK;
}

HRESULT BoardSettingsPage::OnActivate() {
  ModuleStateScope module(Strings());
  if (settings == nullptr) return E_UNEXPECTED;
  tree = new vrd2RenderOptionTree;
  PlaceTree(*tree, kTreeId);
  const HRESULT hr = settings->GetDecoderParams(&parms);
  if (FAILED(hr)) {
    ShowReadFailure(hr);
    return hr;
  }
  settings->GetChipRegisters(&registers);
  settings->GetVideoOutMode(&connector);
  tree->Build(parms, registers, connector);
  activated = 1;
  return hr;
}

HRESULT BoardSettingsPage::OnApplyChanges() {
  ModuleStateScope module(Strings());
  if (settings == nullptr || tree.isNull()) return E_UNEXPECTED;
  tree->ReadBack(parms, registers, connector);
  const HRESULT hr = settings->SetDecoderParams(&parms);
  if (FAILED(hr)) ShowWriteFailure(hr);
  MarkClean();
  settings->SetChipRegisters(&registers);
  settings->GetChipRegisters(&registers);
  settings->SetVideoOutMode(&connector);
  settings->GetVideoOutMode(&connector);
  tree->Build(parms, registers, connector);
  return S_OK;
}

}  // namespace pellor
