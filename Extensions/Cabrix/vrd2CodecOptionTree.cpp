#include "Extensions/Cabrix/vrd2CodecOptionTree.h"

#include "Extensions/Common/ChipRegisterGroup.h"
#include "Extensions/Common/EncoderParameterGroup.h"
#include "Extensions/Common/PageIds.h"
#include "Extensions/Common/TreeItems.h"

using namespace board_pages;

void vrd2CodecOptionTree::Build(const tCodecBoardParms& codec, const tChipRegisterBlock& block) {
  DeleteAllItems();
  parms = codec;
  registers = block;
  OptionItem* format = AddGroup(*this, IDS_MEDIA_STREAM_FORMAT);
  AddList(*this, format, kVideoInterfaceList, IDS_VIDEO_INTERFACE, {IDS_VIDEO_78}, IDS_VIDEO_78);
  AddList(*this, format, kStreamFormatList, IDS_STREAM_FORMAT, {IDS_J2C, IDS_JP2},
          StreamFormatEntry(parms.encoder.codeStreamFormat));
  const int precision = parms.encoder.precision <= 2
                            ? static_cast<int>(IDS_PRECISION_8 + parms.encoder.precision)
                            : OptionComboItem::kNoSelection;
  AddList(*this, format, kPrecisionList, IDS_PRECISION,
          {IDS_PRECISION_8, IDS_PRECISION_8 + 1, IDS_PRECISION_8 + 2}, precision);
  BuildEncoderGroup(*this, parms.encoder, 0, IDS_ENCODER_PARAMETERS);
  BuildChipRegisterGroup(*this, registers.chip[0], 0, IDS_SOC_EXPLORER);
  ExpandGroups(*this);
  MarkBuilt();
}

void vrd2CodecOptionTree::ReadBack(tCodecBoardParms& out, tChipRegisterBlock& block) {
  // The codec filter always codes with the host's own picture size.
  parms.encoder.videoMode = VIDEOMODE_CUSTOM;
  WriteStreamFormat(SelectedValue(*this, kStreamFormatList), parms.encoder.codeStreamFormat);
  const int precision = SelectedValue(*this, kPrecisionList);
  if (precision >= static_cast<int>(IDS_PRECISION_8) && precision <= static_cast<int>(IDS_PRECISION_8 + 2))
    parms.encoder.precision = static_cast<BYTE>(precision - static_cast<int>(IDS_PRECISION_8));
  ReadBackChipRegisters(*this, registers.chip[0], 0, true);
  ReadBackEncoderGroup(*this, parms.encoder, 0);
  out = parms;
  block = registers;
}

void vrd2CodecOptionTree::OnItemChanged(OptionItem* item) {
  RefreshMemoryWindow(*this, registers, item);
}

std::vector<BYTE> vrd2CodecOptionTree::ReadBackBytes() {
  return ReadBackBytesOf(*this, parms, registers);
}
