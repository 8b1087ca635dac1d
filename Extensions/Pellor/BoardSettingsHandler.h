/*
 * Declares the render board's settings calls, which read or write driver properties through a
 * shared base class.
 */
#pragma once
// The render filter's interface handler: IRenderBoardSettings over KSPROPSETID_RenderBoard.

#include "Extensions/Common/BoardSettingsHandlerBase.h"
#include "Include/BoardSettings.h"

// Handing its own type to the base as a template argument lets the base reach its static members
// without a virtual call. The class adds no data and inherits the base's constructors.
class BoardSettingsHandler final
    : public BoardSettingsHandlerBase<BoardSettingsHandler, IRenderBoardSettings> {
 public:
  static constexpr const char* kName = "TRESSIL KSProxy Extension Render Interface Handler";

  using BoardSettingsHandlerBase::BoardSettingsHandlerBase;

  HRESULT GetDecoderParams(tRenderBoardParms* parms) override;
  HRESULT SetDecoderParams(tRenderBoardParms* parms) override;
  HRESULT GetChipRegisters(tChipRegisterBlock* registers) override;
  HRESULT SetChipRegisters(tChipRegisterBlock* registers) override;
  HRESULT SetVideoOutMode(ULONG* connector) override;
  HRESULT GetVideoOutMode(ULONG* connector) override;
  HRESULT GetQueueStats(tQueueStats* stats) override;
  HRESULT GetI2C(tI2CAccess* access) override;
  HRESULT SetI2C(tI2CAccess* access) override;
};
