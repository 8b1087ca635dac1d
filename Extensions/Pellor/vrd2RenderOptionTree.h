#pragma once
// The render page's tree: the stream format with the output connector and the registers of the active chips.

#include "Extensions/Common/BoardSettingsTree.h"
#include "Include/BoardRecords.h"

class vrd2RenderOptionTree : public BoardSettingsTree {
 public:
  void Build(const tRenderBoardParms& parms, const tChipRegisterBlock& registers, DWORD connector);
  void ReadBack(tRenderBoardParms& parms, tChipRegisterBlock& registers, DWORD& connector);
  void OnItemChanged(OptionItem* item) override;

  tRenderBoardParms parms{};
  tChipRegisterBlock registers{};
  DWORD connector = 0;

 protected:
  std::vector<BYTE> ReadBackBytes() override;
};
