/*
 * Turns each settings call into one property request: the caller's buffer goes to the base class
 * with a property id and its size, and the resulting HRESULT comes back unchanged. A getter and
 * its setter share an id and differ in direction; the queue statistics have a getter alone.
 */
#include "Extensions/Pellor/BoardSettingsHandler.h"

HRESULT BoardSettingsHandler::GetDecoderParams(tRenderBoardParms* parms) {
  // The size is taken from the type, since sizeof(parms) would be that of the pointer.
  return GetProperty(KSPROPERTY_BOARD_DECODERPARAMS, parms, sizeof(tRenderBoardParms));
}

HRESULT BoardSettingsHandler::SetDecoderParams(tRenderBoardParms* parms) {
  return SetProperty(KSPROPERTY_BOARD_DECODERPARAMS, parms, sizeof(tRenderBoardParms));
}

HRESULT BoardSettingsHandler::GetChipRegisters(tChipRegisterBlock* registers) {
  return GetProperty(KSPROPERTY_BOARD_CHIPREGISTERS, registers, sizeof(tChipRegisterBlock));
}

HRESULT BoardSettingsHandler::SetChipRegisters(tChipRegisterBlock* registers) {
  return SetProperty(KSPROPERTY_BOARD_CHIPREGISTERS, registers, sizeof(tChipRegisterBlock));
}

HRESULT BoardSettingsHandler::SetVideoOutMode(ULONG* connector) {
  // The setter passes an address too, because SetProperty takes a buffer and its size.
  return SetProperty(KSPROPERTY_BOARD_VIDEOOUTMODE, connector, sizeof(ULONG));
}

HRESULT BoardSettingsHandler::GetVideoOutMode(ULONG* connector) {
  return GetProperty(KSPROPERTY_BOARD_VIDEOOUTMODE, connector, sizeof(ULONG));
}

HRESULT BoardSettingsHandler::GetQueueStats(tQueueStats* stats) {
  return GetProperty(KSPROPERTY_BOARD_QUEUESTATS, stats, sizeof(tQueueStats));
}

HRESULT BoardSettingsHandler::GetI2C(tI2CAccess* access) {
  return GetProperty(KSPROPERTY_BOARD_I2C, access, sizeof(tI2CAccess));
}

HRESULT BoardSettingsHandler::SetI2C(tI2CAccess* access) {
  return SetProperty(KSPROPERTY_BOARD_I2C, access, sizeof(tI2CAccess));
}
