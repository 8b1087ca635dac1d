#pragma once
// The capture page's tree: the stream format with the input connector, one encoder parameter group per chip
// and the registers of the active chips (or the PLL registers of both while no chip is active).

#include "Extensions/Common/BoardSettingsTree.h"
#include "Include/BoardRecords.h"

class vrd2CaptureOptionTree : public BoardSettingsTree {
 public:
  void Build(const tCaptureBoardParms& parms, const tChipRegisterBlock& registers, DWORD connector);
  void ReadBack(tCaptureBoardParms& parms, tChipRegisterBlock& registers, DWORD& connector);
  void OnItemChanged(OptionItem* item) override;

  tCaptureBoardParms parms{};
  tChipRegisterBlock registers{};
  DWORD connector = 0;

 protected:
  std::vector<BYTE> ReadBackBytes() override;
};
