#include "Extensions/Pellor/BoardSettingsPage.h"

namespace pellor {

HRESULT BoardSettingsPage::OnApplyChanges() {
  ModuleStateScope module(Strings());
  if (!CanApply()) return E_UNEXPECTED;
  ReadBackTree();
  const HRESULT parmsResult = WriteParms();
  settings->SetChipRegisters(&registers);
  settings->GetChipRegisters(&registers);
  WriteConnector();
  ReadConnector();
  BuildTree();
  // A refused decoder record is what Apply reports.
  return parmsResult;
}

}  // namespace pellor
