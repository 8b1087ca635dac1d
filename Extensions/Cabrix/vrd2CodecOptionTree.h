#pragma once
// The codec page's tree: the stream format, one encoder parameter group and chip 0's registers.

#include "Extensions/Common/BoardSettingsTree.h"
#include "Include/BoardRecords.h"

class vrd2CodecOptionTree : public BoardSettingsTree {
 public:
  void Build(const tCodecBoardParms& parms, const tChipRegisterBlock& registers);
  void ReadBack(tCodecBoardParms& parms, tChipRegisterBlock& registers);
  void OnItemChanged(OptionItem* item) override;

  tCodecBoardParms parms{};
  tChipRegisterBlock registers{};

 protected:
  std::vector<BYTE> ReadBackBytes() override;
};
