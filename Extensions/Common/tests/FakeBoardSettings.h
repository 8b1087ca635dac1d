#pragma once
// A board filter stand-in for the pages: answers all three board control interfaces, records every call,
// names one property page, and keeps chip registers and a chip memory (words read from the addresses the
// caller puts in its block, as the driver does).

#include <map>
#include <string>
#include <vector>

#include "Extensions/Common/BoardControlInterfaces.h"
#include "Platform/DirectShow/PropertyPageInterfaces.h"

// An encoder record whose every byte differs from the defaults, each field a value the page's tree reads back
// as it is (rate mode 1 with a target in range), for round trips through a tree.
tZtcKelEncoderType2Parms PatternedEncoderRecord(BYTE seed, BYTE videoMode);

class FakeBoardSettings : public ICodecBoardSettings,
                          public IRenderBoardSettings,
                          public ICaptureBoardSettings,
                          public ISpecifyPropertyPages {
 public:
  explicit FakeBoardSettings(const CLSID& page);
  virtual ~FakeBoardSettings() = default;

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }  // lives on the test's stack
  ULONG References() const { return refs_; }
  IUnknown* Unknown() { return static_cast<ICodecBoardSettings*>(this); }

  HRESULT GetPages(CAUUID* pages) override;

  HRESULT GetCodecParams(tCodecBoardParms* parms) override;
  HRESULT SetCodecParams(tCodecBoardParms* parms) override;
  HRESULT SetRawFrameFormat(tRawFrameFormat*) override { return E_NOTIMPL; }
  HRESULT GetRawFrameFormat(tRawFrameFormat*) override { return E_NOTIMPL; }
  HRESULT GetDecoderParams(tRenderBoardParms* parms) override;
  HRESULT SetDecoderParams(tRenderBoardParms* parms) override;
  HRESULT GetEncoderParams(tCaptureBoardParms* parms) override;
  HRESULT SetEncoderParams(tCaptureBoardParms* parms) override;
  HRESULT GetChipRegisters(tChipRegisterBlock* block) override;
  HRESULT SetChipRegisters(tChipRegisterBlock* block) override;
  HRESULT SetVideoOutMode(DWORD* connector) override;
  HRESULT GetVideoOutMode(DWORD* connector) override;
  HRESULT SetVideoInMode(DWORD* connector) override;
  HRESULT GetVideoInMode(DWORD* connector) override;
  HRESULT GetQueueStats(tQueueStats*) override { return E_NOTIMPL; }
  HRESULT GetI2C(tI2CAccess*) override { return E_NOTIMPL; }
  HRESULT SetI2C(tI2CAccess*) override { return E_NOTIMPL; }
  HRESULT GetReserved(BYTE*) override { return E_NOTIMPL; }
  HRESULT SetReserved(BYTE*) override { return E_NOTIMPL; }

  std::vector<std::string> calls;
  int Count(const std::string& method) const;
  // A word of a chip's memory.
  DWORD MemoryWord(DWORD address, int chip = 0) const;
  // Which chips a pin holds, as the register block reads.
  void SetChipsActive(bool chip0, bool chip1);
  // The video modes of the two chips' records of the capture and of the render interface.
  void SetEncoderModes(BYTE chip0, BYTE chip1);
  void SetDecoderModes(BYTE chip0, BYTE chip1);

  // The board's state.
  tCodecBoardParms codec;
  tRenderBoardParms render;
  tCaptureBoardParms capture;
  tChipRegisters chips[2]{};
  DWORD connectorIn = 0;
  DWORD connectorOut = 0;
  std::map<DWORD, DWORD> memory[2];  // written words per chip; others read as address ^ 0xA5A5A5A5

  // What the board answers instead of taking or giving the parameter record.
  HRESULT getParamsResult = S_OK;
  HRESULT setParamsResult = S_OK;
  HRESULT setRegistersResult = S_OK;
  // What the last writes carried.
  tChipRegisterBlock lastRegisterWrite{};
  int memoryWrites = 0;

 private:
  CLSID page_;
  ULONG refs_ = 1;
};
