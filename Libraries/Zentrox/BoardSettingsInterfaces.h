/*
 * Declares the COM contracts through which the library reads and writes board settings, one
 * interface per board type. A caller passes one of the IIDs to the filter's QueryInterface and
 * then exchanges whole records through plain pointers. Calls are resolved by vtable position, so
 * the declaration order is part of the contract. Reference counting comes from IUnknown.
 */
#pragma once
// The three board control interfaces as this library calls them (IID = the board's property set GUID; each
// method one property Get or Set; the slot order is fixed).

#include "Include/BoardProperties.h"
#include "Include/BoardRecords.h"
#include "Platform/Com/Unknown.h"

inline constexpr IID IID_ICodecBoardSettings = KSPROPSETID_CodecBoard;
inline constexpr IID IID_IRenderBoardSettings = KSPROPSETID_RenderBoard;
inline constexpr IID IID_ICaptureBoardSettings = KSPROPSETID_CaptureBoard;

// IUnknown takes slots 0 to 2, so GetCodecParams is slot 3 and GetChipRegisters slot 7.
struct ICodecBoardSettings : IUnknown {
  virtual HRESULT GetCodecParams(tCodecBoardParms* parms) = 0;
  virtual HRESULT SetCodecParams(tCodecBoardParms* parms) = 0;
  // For the raw frame format Set comes before Get, unlike the pairs around it; swapping them would
  // send each call to the other method.
  virtual HRESULT SetRawFrameFormat(tRawFrameFormat* format) = 0;
  virtual HRESULT GetRawFrameFormat(tRawFrameFormat* format) = 0;
  virtual HRESULT GetChipRegisters(tChipRegisterBlock* block) = 0;
  virtual HRESULT SetChipRegisters(tChipRegisterBlock* block) = 0;
};

// GetChipRegisters is slot 5 here but 7 in the codec interface, so a pointer to one interface
// cannot stand for another. The video-out pair also has Set first.
struct IRenderBoardSettings : IUnknown {
  virtual HRESULT GetDecoderParams(tRenderBoardParms* parms) = 0;
  virtual HRESULT SetDecoderParams(tRenderBoardParms* parms) = 0;
  virtual HRESULT GetChipRegisters(tChipRegisterBlock* block) = 0;
  virtual HRESULT SetChipRegisters(tChipRegisterBlock* block) = 0;
  virtual HRESULT SetVideoOutMode(DWORD* connector) = 0;
  virtual HRESULT GetVideoOutMode(DWORD* connector) = 0;
  virtual HRESULT GetQueueStats(tQueueStats* stats) = 0;
  virtual HRESULT GetI2C(tI2CAccess* access) = 0;
  virtual HRESULT SetI2C(tI2CAccess* access) = 0;
};

// The slots match the render interface only in part: without GetQueueStats, GetI2C is slot 9 here
// and 10 there.
struct ICaptureBoardSettings : IUnknown {
  virtual HRESULT GetEncoderParams(tCaptureBoardParms* parms) = 0;
  virtual HRESULT SetEncoderParams(tCaptureBoardParms* parms) = 0;
  virtual HRESULT GetChipRegisters(tChipRegisterBlock* block) = 0;
  virtual HRESULT SetChipRegisters(tChipRegisterBlock* block) = 0;
  virtual HRESULT SetVideoInMode(DWORD* connector) = 0;
  virtual HRESULT GetVideoInMode(DWORD* connector) = 0;
  virtual HRESULT GetI2C(tI2CAccess* access) = 0;
  virtual HRESULT SetI2C(tI2CAccess* access) = 0;
  virtual HRESULT GetReserved(BYTE* buffer) = 0;  // 416 bytes
  virtual HRESULT SetReserved(BYTE* buffer) = 0;
};
