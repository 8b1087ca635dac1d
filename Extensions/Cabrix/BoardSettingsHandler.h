#pragma once
// The codec filter's interface handler: ICodecBoardSettings over KSPROPSETID_CodecBoard.

#include "Extensions/Common/BoardSettingsHandlerBase.h"
#include "Include/BoardSettings.h"

class BoardSettingsHandler final
    : public BoardSettingsHandlerBase<BoardSettingsHandler, ICodecBoardSettings> {
 public:
  // Serves as the object's name and also as the handler name in the extension's registration data.
  static constexpr const char* kName = "TRESSIL KSProxy Extension Codec Interface Handler";

  using BoardSettingsHandlerBase::BoardSettingsHandlerBase;

  HRESULT GetCodecParams(tCodecBoardParms* parms) override;
  HRESULT SetCodecParams(tCodecBoardParms* parms) override;
  HRESULT SetRawFrameFormat(tRawFrameFormat* format) override;
  HRESULT GetRawFrameFormat(tRawFrameFormat* format) override;
  HRESULT GetChipRegisters(tChipRegisterBlock* registers) override;
  HRESULT SetChipRegisters(tChipRegisterBlock* registers) override;
};
