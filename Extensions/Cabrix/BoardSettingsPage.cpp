#include "Extensions/Cabrix/BoardSettingsPage.h"

namespace cabrix {

HRESULT BoardSettingsPage::OnActivate() {
  ModuleStateScope module(Strings());
  const HRESULT hr = settings != nullptr ? ReadParms() : E_UNEXPECTED;
  if (FAILED(hr)) {
    ShowReadFailure(hr);
  } else {
    MakeTree();
    settings->GetChipRegisters(&registers);
    tree->Build(parms, registers);
  }
  activated = 1;
  return hr;
}

HRESULT BoardSettingsPage::OnApplyChanges() {
  ModuleStateScope module(Strings());
  if (!CanApply()) return E_UNEXPECTED;
  tree->ReadBack(parms, registers);
  const HRESULT parmsResult = WriteParms();
  const HRESULT registersResult = settings->SetChipRegisters(&registers);
  if (FAILED(registersResult))
    ShowWriteFailure(registersResult);
  else if (SUCCEEDED(parmsResult))
    MarkClean();
  settings->GetChipRegisters(&registers);
  ReadParms();
  tree->Build(parms, registers);
  // A refused parameter record is what Apply reports before a refused register block.
  return FAILED(parmsResult) ? parmsResult : registersResult;
}

}  // namespace cabrix
