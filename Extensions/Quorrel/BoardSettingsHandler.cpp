/*
 * Translates each call of the capture settings interface into one property request: a property id,
 * the caller's buffer and its size. The base class carries the request out, and its HRESULT goes
 * back to the caller unchanged.
 */
#include "Extensions/Quorrel/BoardSettingsHandler.h"

// The size comes from the record type, so a change to tCaptureBoardParms changes the request the
// driver receives.
HRESULT BoardSettingsHandler::GetEncoderParams(tCaptureBoardParms* parms) {
  return GetProperty(KSPROPERTY_BOARD_ENCODERPARAMS, parms, sizeof(tCaptureBoardParms));
}

HRESULT BoardSettingsHandler::SetEncoderParams(tCaptureBoardParms* parms) {
  return SetProperty(KSPROPERTY_BOARD_ENCODERPARAMS, parms, sizeof(tCaptureBoardParms));
}

HRESULT BoardSettingsHandler::GetChipRegisters(tChipRegisterBlock* registers) {
  return GetProperty(KSPROPERTY_BOARD_CHIPREGISTERS, registers, sizeof(tChipRegisterBlock));
}

HRESULT BoardSettingsHandler::SetChipRegisters(tChipRegisterBlock* registers) {
  return SetProperty(KSPROPERTY_BOARD_CHIPREGISTERS, registers, sizeof(tChipRegisterBlock));
}

HRESULT BoardSettingsHandler::SetVideoInMode(ULONG* connector) {
  return SetProperty(KSPROPERTY_BOARD_VIDEOINMODE, connector, sizeof(ULONG));
}

HRESULT BoardSettingsHandler::GetVideoInMode(ULONG* connector) {
  return GetProperty(KSPROPERTY_BOARD_VIDEOINMODE, connector, sizeof(ULONG));
}

HRESULT BoardSettingsHandler::GetI2C(tI2CAccess* access) {
  return GetProperty(KSPROPERTY_BOARD_I2C, access, sizeof(tI2CAccess));
}

HRESULT BoardSettingsHandler::SetI2C(tI2CAccess* access) {
  return SetProperty(KSPROPERTY_BOARD_I2C, access, sizeof(tI2CAccess));
}

// A BYTE pointer tells nothing about its length: the caller must supply kBoardReservedPropertySize
// bytes, here and in SetReserved.
HRESULT BoardSettingsHandler::GetReserved(BYTE* reserved) {
  return GetProperty(KSPROPERTY_BOARD_RESERVED, reserved, kBoardReservedPropertySize);
}

HRESULT BoardSettingsHandler::SetReserved(BYTE* reserved) {
  return SetProperty(KSPROPERTY_BOARD_RESERVED, reserved, kBoardReservedPropertySize);
}
