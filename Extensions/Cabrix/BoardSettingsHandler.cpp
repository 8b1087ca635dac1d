#include "Extensions/Cabrix/BoardSettingsHandler.h"

HRESULT BoardSettingsHandler::GetCodecParams(tCodecBoardParms* parms) {
  return GetProperty(KSPROPERTY_BOARD_CODECPARAMS, parms, sizeof(tCodecBoardParms));
}

HRESULT BoardSettingsHandler::SetCodecParams(tCodecBoardParms* parms) {
  return SetProperty(KSPROPERTY_BOARD_CODECPARAMS, parms, sizeof(tCodecBoardParms));
}

HRESULT BoardSettingsHandler::SetRawFrameFormat(tRawFrameFormat* format) {
  return SetProperty(KSPROPERTY_BOARD_RAWFRAMEFORMAT, format, sizeof(tRawFrameFormat));
}

HRESULT BoardSettingsHandler::GetRawFrameFormat(tRawFrameFormat* format) {
  return GetProperty(KSPROPERTY_BOARD_RAWFRAMEFORMAT, format, sizeof(tRawFrameFormat));
}

// The memory window addresses have to be filled in before the call, because this buffer is also
// the request's input.
HRESULT BoardSettingsHandler::GetChipRegisters(tChipRegisterBlock* registers) {
  return GetProperty(KSPROPERTY_BOARD_CHIPREGISTERS, registers, sizeof(tChipRegisterBlock));
}

HRESULT BoardSettingsHandler::SetChipRegisters(tChipRegisterBlock* registers) {
  return SetProperty(KSPROPERTY_BOARD_CHIPREGISTERS, registers, sizeof(tChipRegisterBlock));
}
