/*
 * Moves the render filter's decoder parameters, chip registers and output connector between the
 * settings interface and an option tree. OnActivate reads them and builds the tree, and
 * OnApplyChanges needs that tree to collect the edits, write them and show the result.
 */
#include "Extensions/BoardSettingsPages/RenderBoardSettingsPage.h"

#include "Extensions/BoardSettingsPages/PageClassIds.h"

namespace pellor {

using board_pages::RenderStrings;

CUnknown* BoardSettingsPage::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
  return Create<BoardSettingsPage>(RenderStrings(), outer, result);
}

BoardSettingsPage::BoardSettingsPage(LPUNKNOWN outer)
    : ConnectedBoardSettingsPage(kRenderPageName, outer, kDialogId, RenderStrings(),
                                 board_pages::kRenderMessages) {}

HRESULT BoardSettingsPage::OnActivate() {
  ModuleStateScope module(Strings());
  if (settings == nullptr) return E_UNEXPECTED;
  tree = new vrd2RenderOptionTree;
  PlaceTree(*tree, kTreeId);
  // Only the decoder record decides whether activation succeeds; on failure the tree is placed but
  // not built, and activated stays unset.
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
  const HRESULT parmsResult = settings->SetDecoderParams(&parms);
  if (FAILED(parmsResult))
    ShowWriteFailure(parmsResult);
  else
    MarkClean();
  settings->SetChipRegisters(&registers);
  // Registers and connector are read back after the write, so the rebuilt tree shows what the
  // driver reports and not what was typed.
  settings->GetChipRegisters(&registers);
  settings->SetVideoOutMode(&connector);
  settings->GetVideoOutMode(&connector);
  tree->Build(parms, registers, connector);
  // A refused decoder record keeps the page dirty, so that Apply stays offered.
  return parmsResult;
}

}  // namespace pellor
