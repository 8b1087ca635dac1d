/*
 * Declares the typed methods of the capture interface, while the base template supplies
 * construction and the property transfer behind them. The handler adds no data members of its own.
 */
#pragma once
// The capture filter's interface handler: ICaptureBoardSettings over KSPROPSETID_CaptureBoard.

#include "Extensions/Common/BoardSettingsHandlerBase.h"
#include "Include/BoardSettings.h"

// The class passes itself to the base as a template argument, so the base can name the concrete
// type, for instance to create it.
class BoardSettingsHandler final
    : public BoardSettingsHandlerBase<BoardSettingsHandler, ICaptureBoardSettings> {
 public:
  static constexpr const char* kName = "TRESSIL KSProxy Extension Capture Interface Handler";

  using BoardSettingsHandlerBase::BoardSettingsHandlerBase;

  HRESULT GetEncoderParams(tCaptureBoardParms* parms) override;
  HRESULT SetEncoderParams(tCaptureBoardParms* parms) override;
  HRESULT GetChipRegisters(tChipRegisterBlock* registers) override;
  HRESULT SetChipRegisters(tChipRegisterBlock* registers) override;
  HRESULT SetVideoInMode(ULONG* connector) override;
  HRESULT GetVideoInMode(ULONG* connector) override;
  HRESULT GetI2C(tI2CAccess* access) override;
  HRESULT SetI2C(tI2CAccess* access) override;
  HRESULT GetReserved(BYTE* reserved) override;
  HRESULT SetReserved(BYTE* reserved) override;
};
