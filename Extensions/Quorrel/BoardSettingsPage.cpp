#include "Extensions/Quorrel/BoardSettingsPage.h"

namespace quorrel {

HRESULT BoardSettingsPage::OnApplyChanges() {
  ModuleStateScope module(Strings());
  if (!CanApply()) return E_UNEXPECTED;
  ReadBackTree();
  const HRESULT parmsResult = WriteParms();
  settings->SetChipRegisters(&registers);
  const HRESULT readResult = ReadParms();
  if (FAILED(readResult)) {
    ShowReadFailure(readResult);
    return readResult;
  }
  const HRESULT connectorResult = WriteConnector();
  settings->GetChipRegisters(&registers);
  ReadConnector();
  BuildTree();
  return FAILED(parmsResult) ? parmsResult : connectorResult;
}

}  // namespace quorrel
