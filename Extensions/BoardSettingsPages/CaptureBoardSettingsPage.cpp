/*
 * Moves the capture settings between the board interface and the option tree. Activation reads the
 * parameters, chip registers and connector and builds the tree from them; applying reads the tree
 * back into the same records, writes them, then reads them again and rebuilds the tree, so that it
 * shows what the interface reports.
 */
#include "Extensions/BoardSettingsPages/CaptureBoardSettingsPage.h"

#include "Extensions/BoardSettingsPages/PageClassIds.h"

namespace quorrel {

using board_pages::CaptureStrings;

CUnknown* BoardSettingsPage::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
  return Create<BoardSettingsPage>(CaptureStrings(), outer, result);
}

BoardSettingsPage::BoardSettingsPage(LPUNKNOWN outer)
    : ConnectedBoardSettingsPage(kCapturePageName, outer, kDialogId, CaptureStrings(),
                                 board_pages::kCaptureMessages) {}

HRESULT BoardSettingsPage::OnActivate() {
  ModuleStateScope module(Strings());
  // OnDisconnect resets the pointer to null, so activation needs a connected object.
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
  // Set last, so that item changes raised while the tree is being built do not mark the page
  // dirty.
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
  // Replaces the edited record with the one the interface reports. If this read fails, the
  // connector is not written and the tree is not rebuilt.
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
