/*
 * Finishes Apply for the capture page: reloads the encoder record, writes the connector and
 * rebuilds the tree from what the board now holds.
 */
#include "Extensions/Quorrel/BoardSettingsPage.h"

namespace quorrel {

HRESULT BoardSettingsPage::ApplyRest(HRESULT parmsResult) {
  const HRESULT readResult = ReadParms();
  // Stops before the connector is written or the tree rebuilt, so the user's entries stay visible.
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
