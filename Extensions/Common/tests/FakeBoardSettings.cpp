#include "Extensions/Common/tests/FakeBoardSettings.h"

#include <algorithm>

#include "Platform/Com/ComApi.h"

tZtcKelEncoderType2Parms PatternedEncoderRecord(BYTE seed, BYTE videoMode) {
  tZtcKelEncoderType2Parms parms;
  auto* bytes = reinterpret_cast<BYTE*>(&parms);
  for (size_t i = 0; i < sizeof parms; ++i) bytes[i] = static_cast<BYTE>(seed + 7 * i);
  parms.videoMode = videoMode;
  parms.precision = 1;
  parms.transformLevels = 3;
  parms.codeBlockSize = 2;
  parms.waveletKernel = 1;
  parms.rateWord = MakeRateWord(RATEMODE_TARGET_SIZE, 0x12345);
  parms.progressionOrder = 4;
  return parms;
}

FakeBoardSettings::FakeBoardSettings(const CLSID& page)
    : codec(DefaultCodecBoardParms()),
      render(DefaultRenderBoardParms()),
      capture(DefaultCaptureBoardParms()),
      page_(page) {
  for (int c = 0; c < 2; ++c) {
    tChipRegisters& chip = chips[c];
    chip.revision = static_cast<WORD>(0x0740 + c);
    chip.pllHigh = 0x1234;
    chip.pllLow = 0x5678;
    chip.bootMode = 0x0001;
    chip.busMode = 0x0002;
    chip.miscMode = 0x0003;
    chip.interruptEnable = 0x0004;
    chip.interruptFlags = 0x0005;
    chip.softwareInterruptCode = 0x0006;
    chip.gpio = 0x0007;
  }
}

HRESULT FakeBoardSettings::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (iid == IID_IUnknown || iid == IID_ICodecBoardSettings)
    *object = static_cast<ICodecBoardSettings*>(this);
  else if (iid == IID_IRenderBoardSettings)
    *object = static_cast<IRenderBoardSettings*>(this);
  else if (iid == IID_ICaptureBoardSettings)
    *object = static_cast<ICaptureBoardSettings*>(this);
  else if (iid == IID_ISpecifyPropertyPages)
    *object = static_cast<ISpecifyPropertyPages*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

HRESULT FakeBoardSettings::GetPages(CAUUID* pages) {
  return GetOnePage(pages, page_);
}

int FakeBoardSettings::Count(const std::string& method) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), method));
}

DWORD FakeBoardSettings::MemoryWord(DWORD address, int chip) const {
  auto found = memory[chip].find(address);
  return found != memory[chip].end() ? found->second : address ^ 0xA5A5A5A5u;
}

HRESULT FakeBoardSettings::GetCodecParams(tCodecBoardParms* parms) {
  calls.push_back("GetCodecParams");
  if (FAILED(getParamsResult)) return getParamsResult;
  *parms = codec;
  return S_OK;
}

HRESULT FakeBoardSettings::SetCodecParams(tCodecBoardParms* parms) {
  calls.push_back("SetCodecParams");
  if (FAILED(setParamsResult)) return setParamsResult;
  codec = *parms;
  return S_OK;
}

HRESULT FakeBoardSettings::GetDecoderParams(tRenderBoardParms* parms) {
  calls.push_back("GetDecoderParams");
  if (FAILED(getParamsResult)) return getParamsResult;
  *parms = render;
  return S_OK;
}

HRESULT FakeBoardSettings::SetDecoderParams(tRenderBoardParms* parms) {
  calls.push_back("SetDecoderParams");
  if (FAILED(setParamsResult)) return setParamsResult;
  render = *parms;
  return S_OK;
}

HRESULT FakeBoardSettings::GetEncoderParams(tCaptureBoardParms* parms) {
  calls.push_back("GetEncoderParams");
  if (FAILED(getParamsResult)) return getParamsResult;
  *parms = capture;
  return S_OK;
}

HRESULT FakeBoardSettings::SetEncoderParams(tCaptureBoardParms* parms) {
  calls.push_back("SetEncoderParams");
  if (FAILED(setParamsResult)) return setParamsResult;
  capture = *parms;
  return S_OK;
}

HRESULT FakeBoardSettings::GetChipRegisters(tChipRegisterBlock* block) {
  calls.push_back("GetChipRegisters");
  for (int c = 0; c < 2; ++c) {
    const DWORD address = block->chip[c].memoryAddress;
    block->chip[c] = chips[c];
    block->chip[c].skipMemory = 0;
    block->chip[c].memoryAddress = address;
    for (DWORD i = 0; i < 64; ++i) block->chip[c].memory[i] = MemoryWord(address + 4 * i, c);
  }
  return S_OK;
}

HRESULT FakeBoardSettings::SetChipRegisters(tChipRegisterBlock* block) {
  calls.push_back("SetChipRegisters");
  lastRegisterWrite = *block;
  if (FAILED(setRegistersResult)) return setRegistersResult;
  for (int c = 0; c < 2; ++c) {
    chips[c].pllHigh = block->chip[c].pllHigh;
    chips[c].pllLow = block->chip[c].pllLow;
    if (block->chip[c].skipMemory != 0) continue;
    ++memoryWrites;
    for (DWORD i = 0; i < 64; ++i) memory[c][block->chip[c].memoryAddress + 4 * i] = block->chip[c].memory[i];
  }
  return S_OK;
}

HRESULT FakeBoardSettings::SetVideoOutMode(DWORD* connector) {
  calls.push_back("SetVideoOutMode");
  connectorOut = *connector;
  return S_OK;
}

HRESULT FakeBoardSettings::GetVideoOutMode(DWORD* connector) {
  calls.push_back("GetVideoOutMode");
  *connector = connectorOut;
  return S_OK;
}

HRESULT FakeBoardSettings::SetVideoInMode(DWORD* connector) {
  calls.push_back("SetVideoInMode");
  connectorIn = *connector;
  return S_OK;
}

HRESULT FakeBoardSettings::GetVideoInMode(DWORD* connector) {
  calls.push_back("GetVideoInMode");
  *connector = connectorIn;
  return S_OK;
}

void FakeBoardSettings::SetChipsActive(bool chip0, bool chip1) {
  chips[0].chipActive = chip0 ? 1 : 0;
  chips[1].chipActive = chip1 ? 1 : 0;
}

void FakeBoardSettings::SetEncoderModes(BYTE chip0, BYTE chip1) {
  capture.encoder[0].videoMode = chip0;
  capture.encoder[1].videoMode = chip1;
}

void FakeBoardSettings::SetDecoderModes(BYTE chip0, BYTE chip1) {
  render.decoder[0].videoMode = chip0;
  render.decoder[1].videoMode = chip1;
}
