/*
 * Moves the codec settings between the board interface and the option tree. Activation creates the
 * tree only after the parameters have been read, so a failed read leaves the page without one and
 * OnApplyChanges then returns E_UNEXPECTED.
 */
#include "Extensions/BoardSettingsPages/CodecBoardSettingsPage.h"

#include "Extensions/BoardSettingsPages/PageClassIds.h"

namespace cabrix {

using board_pages::CodecStrings;

CUnknown* BoardSettingsPage::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
  return Create<BoardSettingsPage>(CodecStrings(), outer, result);
}

BoardSettingsPage::BoardSettingsPage(LPUNKNOWN outer)
    : ConnectedBoardSettingsPage(kCodecPageName, outer, kDialogId, CodecStrings(),
                                 board_pages::kCodecMessages) {}

HRESULT BoardSettingsPage::OnActivate() {
  ModuleStateScope module(Strings());
  // A missing interface takes the same path as a failed read, so the user sees the error message
  // in both cases.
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
  // The registers are written even when the parameters were refused; each failure shows its own
  // message.
  const HRESULT registersResult = settings->SetChipRegisters(&registers);
  if (FAILED(registersResult))
    ShowWriteFailure(registersResult);
  else if (SUCCEEDED(parmsResult))
    MarkClean();
  // Both records are read again before the rebuild, so edits that the interface did not take up
  // are replaced by its current values.
  settings->GetChipRegisters(&registers);
  settings->GetCodecParams(&parms);
  tree->Build(parms, registers);
  // A refused parameter record keeps the page dirty, so that Apply stays offered.
  return FAILED(parmsResult) ? parmsResult : registersResult;
}

}  // namespace cabrix
