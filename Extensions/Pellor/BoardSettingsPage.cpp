#include "Extensions/Pellor/BoardSettingsPage.h"

namespace pellor {

// Apply reports a refused decoder record, not the connector's answer.
HRESULT BoardSettingsPage::ApplyRest(HRESULT parmsResult) {
  settings->GetChipRegisters(&registers);
  WriteConnector();
  ReadConnector();
  BuildTree();
  return parmsResult;
}

}  // namespace pellor
