/*
 * Builds the render page's option tree from the board's records and turns the user's choices back
 * into records. Build keeps copies of what the board reported, and ReadBack changes just the parts
 * of those copies that an item stands for, so the other fields return to the board as they came.
 * ReadBack therefore relies on an earlier Build.
 */
#include "Extensions/Pellor/vrd2RenderOptionTree.h"

#include "Extensions/Common/ChipRegisterGroup.h"
#include "Extensions/Common/PageIds.h"
#include "Extensions/Common/TreeItems.h"
#include "Extensions/Common/VideoInterface.h"

using namespace board_pages;

namespace {

// Connector codes map to consecutive string ids: with the first at 74, connector 2 gives entry 76.
// Codes above 0xFFFF give -1, no selection, which also keeps the sum within an int.
int ConnectorEntry(DWORD connector) {
  return connector <= 0xFFFF ? static_cast<int>(IDS_CONNECTOR_FIRST + connector) : -1;
}

}  // namespace

void vrd2RenderOptionTree::Build(const tRenderBoardParms& render, const tChipRegisterBlock& block,
                                 DWORD output) {
  // The page builds the tree again after Apply, so the old items have to go first.
  DeleteAllItems();
  parms = render;
  registers = block;
  connector = output;
  OptionItem* format = AddGroup(*this, IDS_MEDIA_STREAM_FORMAT);
  AddList(*this, format, kVideoInterfaceList, IDS_VIDEO_INTERFACE,
          {IDS_NTSC, IDS_PAL, IDS_SDI_1080I, IDS_SDI_720P},
          VideoInterfaceEntry(parms.decoder[0].videoMode, parms.decoder[1].videoMode, false));
  // The low three bits hold the format. If the chips disagree, the list shows no selection, and
  // ReadBack then leaves both formats alone.
  const BYTE f0 = parms.decoder[0].streamFormat & 0x07;
  const BYTE f1 = parms.decoder[1].streamFormat & 0x07;
  AddList(*this, format, kStreamFormatList, IDS_STREAM_FORMAT, {IDS_J2C, IDS_JP2},
          f0 == f1 ? StreamFormatEntry(f0) : OptionComboItem::kNoSelection);
  AddList(*this, format, kRenderConnectorList, IDS_RENDER_CONNECTOR, {74, 75, 76}, ConnectorEntry(connector),
          QStringLiteral("Physical connector that video is sent out on"));

  const bool active0 = registers.chip[0].chipActive != 0;
  const bool active1 = registers.chip[1].chipActive != 0;
  if (active0 && active1) {
    BuildChipRegisterGroup(*this, registers.chip[0], 0, IDS_SOC_CHROMA);
    BuildChipRegisterGroup(*this, registers.chip[1], kChipOffset, IDS_SOC_LUMA);
  } else if (active0 || active1) {
    // A lone chip 1 keeps its offset ids, so ReadBack finds its items under the same ids as with
    // two chips.
    const int chip = active0 ? 0 : 1;
    BuildChipRegisterGroup(*this, registers.chip[chip], chip * kChipOffset, IDS_SOC_EXPLORER);
  }
  ExpandGroups(*this);
  MarkBuilt();
}

void vrd2RenderOptionTree::ReadBack(tRenderBoardParms& out, tChipRegisterBlock& block, DWORD& output) {
  WriteVideoInterface(SelectedValue(*this, kVideoInterfaceList), parms.decoder[0].videoMode,
                      parms.decoder[1].videoMode);
  const int format = SelectedValue(*this, kStreamFormatList);
  WriteStreamFormat(format, parms.decoder[0].streamFormat);
  WriteStreamFormat(format, parms.decoder[1].streamFormat);
  // A list without a selection (the board reported a code outside it) gives the reported code back.
  const int entry = SelectedValue(*this, kRenderConnectorList);
  // No selection is -1 and falls below the first id, so the reported connector stays.
  if (entry >= static_cast<int>(IDS_CONNECTOR_FIRST))
    connector = static_cast<DWORD>(entry) - IDS_CONNECTOR_FIRST;
  ReadBackChipRegisters(*this, registers.chip[0], 0, false);
  ReadBackChipRegisters(*this, registers.chip[1], kChipOffset, false);
  // In modes 0 and 1 both decoders take the same record. This has to come after the edits above,
  // so that the copy carries them.
  if (parms.decoder[0].videoMode < 2) parms.decoder[1] = parms.decoder[0];
  out = parms;
  block = registers;
  output = connector;
}

void vrd2RenderOptionTree::OnItemChanged(OptionItem* item) {
  RefreshMemoryWindow(*this, registers, item);
}

std::vector<BYTE> vrd2RenderOptionTree::ReadBackBytes() {
  return ReadBackBytesOf(*this, parms, registers, connector);
}
