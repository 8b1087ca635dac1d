/*
 * Answers board control calls from memory instead of hardware. QueryInterface hands out one of
 * three inner objects, whose register and I2C calls come back to the methods here; these log the
 * call first and then act on the public fields a test can set or read. Register writes change what
 * later reads return, while I2C writes are only logged.
 */
#include "Libraries/Zentrox/tests/FakeBoardFilter.h"

namespace zentrox::testing {

FakeBoardFilter::FakeBoardFilter(const IID& kind) : kind_(kind) {
  for (int chip = 0; chip < 2; ++chip) {
    registers[chip].revision = static_cast<WORD>(0x0740 + chip);
    registers[chip].pllHigh = 0x0012;
    registers[chip].gpio = 0xBEEF;
  }
}

HRESULT FakeBoardFilter::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IUnknown || riid == IID_IBaseFilter) {
    *ppv = static_cast<IBaseFilter*>(this);
  } else if (riid == kind_ && kind_ == IID_ICaptureBoardSettings) {
    *ppv = static_cast<ICaptureBoardSettings*>(&capture_);
  } else if (riid == kind_ && kind_ == IID_ICodecBoardSettings) {
    *ppv = static_cast<ICodecBoardSettings*>(&codec_);
  } else if (riid == kind_ && kind_ == IID_IRenderBoardSettings) {
    *ppv = static_cast<IRenderBoardSettings*>(&render_);
  } else {
    return E_NOINTERFACE;
  }
  // The count belongs to the whole filter, whichever inner object was handed out.
  AddRef();
  return S_OK;
}

std::vector<std::string> FakeBoardFilter::Methods() const {
  std::vector<std::string> methods;
  for (const Call& call : calls) methods.push_back(call.method);
  return methods;
}

DWORD FakeBoardFilter::MemoryWord(DWORD address) const {
  // Searches from the newest entry back, so the last write to an address wins. An unwritten 0x10
  // reads as 0xA5A5A5B5.
  for (auto it = writtenMemory.rbegin(); it != writtenMemory.rend(); ++it) {
    if (it->first == address) return it->second;
  }
  return address ^ 0xA5A5A5A5u;
}

HRESULT FakeBoardFilter::GetChipRegisters(tChipRegisterBlock* block) {
  calls.push_back({"GetChipRegisters", {}, *block});
  for (int chip = 0; chip < 2; ++chip) {
    // Saved first because the copy below overwrites it; base 0x100 then yields the words at 0x100
    // to 0x1FC.
    const DWORD base = block->chip[chip].memoryAddress;
    block->chip[chip] = registers[chip];
    block->chip[chip].memoryAddress = base;
    for (DWORD i = 0; i < 64; ++i) block->chip[chip].memory[i] = MemoryWord(base + 4 * i);
  }
  return S_OK;
}

HRESULT FakeBoardFilter::SetChipRegisters(tChipRegisterBlock* block) {
  calls.push_back({"SetChipRegisters", {}, *block});
  for (int chip = 0; chip < 2; ++chip) {
    const DWORD base = block->chip[chip].memoryAddress;
    // A caller cannot change chipActive: the stored value survives the block copy.
    const BYTE active = registers[chip].chipActive;
    registers[chip] = block->chip[chip];
    registers[chip].chipActive = active;
    for (DWORD i = 0; i < 64; ++i) {
      // Words that already read back the same are skipped, so writtenMemory holds only changes.
      if (block->chip[chip].memory[i] != MemoryWord(base + 4 * i)) {
        writtenMemory.emplace_back(base + 4 * i, block->chip[chip].memory[i]);
      }
    }
  }
  return S_OK;
}

HRESULT FakeBoardFilter::GetI2C(tI2CAccess* access) {
  calls.push_back({"GetI2C", *access, {}});
  // On failure the caller's data byte stays as it was.
  if (SUCCEEDED(i2cResult)) access->data = i2cData;
  return i2cResult;
}

HRESULT FakeBoardFilter::SetI2C(tI2CAccess* access) {
  calls.push_back({"SetI2C", *access, {}});
  return i2cResult;
}

}  // namespace zentrox::testing
