#include "Extensions/BoardSettingsPages/CaptureBoardSettingsPage.h"

#include <new>

#include "Extensions/BoardSettingsPages/PageClassIds.h"
#include "Extensions/BoardSettingsPages/PageRegisters.h"

namespace quorrel {

using board_pages::CaptureStrings;

CUnknown* BoardSettingsPage::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
  ModuleStateScope module(CaptureStrings());
  auto* page = new (std::nothrow) BoardSettingsPage(outer);
  if (page == nullptr && result != nullptr) *result = E_OUTOFMEMORY;
  return page;
}

BoardSettingsPage::BoardSettingsPage(LPUNKNOWN outer)
    : BoardSettingsPageBase(kCapturePageName, outer, kDialogId, CaptureStrings(),
                            board_pages::kCaptureMessages),
      registers(board_pages::FreshRegisterBlock()) {}

BoardSettingsPage::~BoardSettingsPage() {
  delete tree.data();
  if (settings != nullptr) settings->Release();
}

HRESULT BoardSettingsPage::OnConnect(IUnknown* object) {
  ModuleStateScope module(Strings());
  if (object == nullptr) return VFW_E_NEED_OWNER;
  return object->QueryInterface(IID_ICaptureBoardSettings, reinterpret_cast<void**>(&settings));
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
  tree = new vrd2CaptureOptionTree;
  PlaceTree(*tree, kTreeId);
  const HRESULT hr = settings->GetEncoderParams(&parms);
  if (FAILED(hr)) {
    ShowReadFailure(hr);
    return hr;
  }
  settings->GetChipRegisters(&registers);
  settings->GetVideoInMode(&connector);
  tree->Build(parms, registers, connector);
  activated = 1;
  return hr;
}

HRESULT BoardSettingsPage::OnApplyChanges() {
  ModuleStateScope module(Strings());
  if (settings == nullptr || tree.isNull()) return E_UNEXPECTED;
  tree->ReadBack(parms, registers, connector);
  const HRESULT parmsResult = settings->SetEncoderParams(&parms);
  if (FAILED(parmsResult))
    ShowWriteFailure(parmsResult);
  else
    MarkClean();
  settings->SetChipRegisters(&registers);
  const HRESULT readResult = settings->GetEncoderParams(&parms);
  if (FAILED(readResult)) {
    ShowReadFailure(readResult);
    return readResult;
  }
  const HRESULT connectorResult = settings->SetVideoInMode(&connector);
  settings->GetChipRegisters(&registers);
  settings->GetVideoInMode(&connector);
  tree->Build(parms, registers, connector);
  // A refused parameter record keeps the page dirty, so that Apply stays offered.
  return FAILED(parmsResult) ? parmsResult : connectorResult;
}

}  // namespace quorrel
