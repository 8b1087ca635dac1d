#pragma once
// The board control interfaces: one per board filter, answered by the filter's proxy once the interface
// handler of its proxy extension is aggregated into it. The IID of each is the GUID of its property set, and
// every method is one Get or Set of one property id of that set on the filter's IKsPropertySet, with the
// caller's record as the property data. The method order is fixed: clients call the methods by slot.

#include "Include/BoardProperties.h"
#include "Include/BoardRecords.h"
#include "Platform/Com/ComPtr.h"
#include "Platform/Com/Unknown.h"

inline constexpr IID IID_ICodecBoardSettings = KSPROPSETID_CodecBoard;
inline constexpr IID IID_IRenderBoardSettings = KSPROPSETID_RenderBoard;
inline constexpr IID IID_ICaptureBoardSettings = KSPROPSETID_CaptureBoard;

// Codec filter.
struct ICodecBoardSettings : IUnknown {
  virtual HRESULT GetCodecParams(tCodecBoardParms* parms) = 0;          // Get 2, 253 bytes
  virtual HRESULT SetCodecParams(tCodecBoardParms* parms) = 0;          // Set 2
  virtual HRESULT SetRawFrameFormat(tRawFrameFormat* format) = 0;       // Set 5, 8 bytes
  virtual HRESULT GetRawFrameFormat(tRawFrameFormat* format) = 0;       // Get 5
  virtual HRESULT GetChipRegisters(tChipRegisterBlock* registers) = 0;  // Get 3, 568 bytes
  virtual HRESULT SetChipRegisters(tChipRegisterBlock* registers) = 0;  // Set 3

 protected:
  ~ICodecBoardSettings() = default;
};

// Render filter.
struct IRenderBoardSettings : IUnknown {
  virtual HRESULT GetDecoderParams(tRenderBoardParms* parms) = 0;       // Get 1, 24 bytes
  virtual HRESULT SetDecoderParams(tRenderBoardParms* parms) = 0;       // Set 1
  virtual HRESULT GetChipRegisters(tChipRegisterBlock* registers) = 0;  // Get 3, 568 bytes
  virtual HRESULT SetChipRegisters(tChipRegisterBlock* registers) = 0;  // Set 3
  virtual HRESULT SetVideoOutMode(ULONG* connector) = 0;                // Set 4, 4 bytes
  virtual HRESULT GetVideoOutMode(ULONG* connector) = 0;                // Get 4
  virtual HRESULT GetQueueStats(tQueueStats* stats) = 0;                // Get 6, 8 bytes
  virtual HRESULT GetI2C(tI2CAccess* access) = 0;                       // Get 7, 4 bytes
  virtual HRESULT SetI2C(tI2CAccess* access) = 0;                       // Set 7

 protected:
  ~IRenderBoardSettings() = default;
};

// Capture filter.
struct ICaptureBoardSettings : IUnknown {
  virtual HRESULT GetEncoderParams(tCaptureBoardParms* parms) = 0;      // Get 0, 481 bytes
  virtual HRESULT SetEncoderParams(tCaptureBoardParms* parms) = 0;      // Set 0
  virtual HRESULT GetChipRegisters(tChipRegisterBlock* registers) = 0;  // Get 3, 568 bytes
  virtual HRESULT SetChipRegisters(tChipRegisterBlock* registers) = 0;  // Set 3
  virtual HRESULT SetVideoInMode(ULONG* connector) = 0;                 // Set 4, 4 bytes
  virtual HRESULT GetVideoInMode(ULONG* connector) = 0;                 // Get 4
  virtual HRESULT GetI2C(tI2CAccess* access) = 0;                       // Get 7, 4 bytes
  virtual HRESULT SetI2C(tI2CAccess* access) = 0;                       // Set 7
  virtual HRESULT GetReserved(BYTE* reserved) = 0;                      // Get 8, 416 bytes
  virtual HRESULT SetReserved(BYTE* reserved) = 0;                      // Set 8

 protected:
  ~ICaptureBoardSettings() = default;
};

ZTC_INTERFACE_IID(ICodecBoardSettings);
ZTC_INTERFACE_IID(IRenderBoardSettings);
ZTC_INTERFACE_IID(ICaptureBoardSettings);
