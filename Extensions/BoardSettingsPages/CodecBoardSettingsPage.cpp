#include "Extensions/BoardSettingsPages/CodecBoardSettingsPage.h"

#include <new>

#include "Extensions/BoardSettingsPages/PageClassIds.h"
#include "Extensions/BoardSettingsPages/PageRegisters.h"

namespace cabrix {

using board_pages::CodecStrings;

CUnknown* BoardSettingsPage::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
  ModuleStateScope module(CodecStrings());
  auto* page = new (std::nothrow) BoardSettingsPage(outer);
  if (page == nullptr && result != nullptr) *result = E_OUTOFMEMORY;
  return page;
}

BoardSettingsPage::BoardSettingsPage(LPUNKNOWN outer)
    : BoardSettingsPageBase(kCodecPageName, outer, kDialogId, CodecStrings(), board_pages::kCodecMessages),
      registers(board_pages::FreshRegisterBlock()) {}

BoardSettingsPage::~BoardSettingsPage() {
  delete tree.data();
  if (settings != nullptr) settings->Release();
}

HRESULT BoardSettingsPage::OnConnect(IUnknown* object) {
  ModuleStateScope module(Strings());
  if (object == nullptr) return VFW_E_NEED_OWNER;
  return object->QueryInterface(IID_ICodecBoardSettings, reinterpret_cast<void**>(&settings));
}

HRESULT BoardSettingsPage::OnDisconnect() {
  ModuleStateScope module(Strings());
  if (settings != nullptr) settings->Release();
  settings = nullptr;
  return S_OK;
}

HRESULT BoardSettingsPage::OnActivate() {
  ModuleStateScope module(Strings());
  const HRESULT hr = settings != nullptr ? settings->GetCodecParams(&parms) : E_UNEXPECTED;
  if (FAILED(hr)) {
    ShowReadFailure(hr);
  } else {
    tree = new vrd2CodecOptionTree;
    PlaceTree(*tree, kTreeId);
    settings->GetChipRegisters(&registers);
    tree->Build(parms, registers);
  }
  activated = 1;
  return hr;
}

HRESULT BoardSettingsPage::OnApplyChanges() {
  ModuleStateScope module(Strings());
  if (settings == nullptr || tree.isNull()) return E_UNEXPECTED;
  tree->ReadBack(parms, registers);
  const HRESULT parmsResult = settings->SetCodecParams(&parms);
  if (FAILED(parmsResult))
    ShowWriteFailure(parmsResult);
  else
    MarkClean();
  const HRESULT registersResult = settings->SetChipRegisters(&registers);
  if (FAILED(registersResult))
    ShowWriteFailure(registersResult);
  else if (SUCCEEDED(parmsResult))
    MarkClean();
  settings->GetChipRegisters(&registers);
  settings->GetCodecParams(&parms);
  tree->Build(parms, registers);
  // A refused parameter record keeps the page dirty, so that Apply stays offered.
  return FAILED(parmsResult) ? parmsResult : registersResult;
}

}  // namespace cabrix
