/*
 * Builds the capture page's option tree and reads it back into records. Chip activity and the two
 * video modes decide which groups appear, so the set of items varies from one Build to the next.
 * Build keeps copies of the board's records, and ReadBack edits those copies from the items
 * present, so whatever has no item returns to the board as reported. ReadBack relies on an earlier
 * Build.
 */
#include "Extensions/Quorrel/vrd2CaptureOptionTree.h"

#include "Extensions/Common/ChipRegisterGroup.h"
#include "Extensions/Common/EncoderParameterGroup.h"
#include "Extensions/Common/PageIds.h"
#include "Extensions/Common/TreeItems.h"
#include "Extensions/Common/VideoInterface.h"

using namespace board_pages;

namespace {

// Active chips outweigh the modes: one active chip gives one group even with modes 3 and 2. With
// both idle, equal modes 0, 1 or 8 give one group, the pairs 3/2 and 6/5 give two, and others,
// such as 4/4, give none.
int EncoderGroupCount(int activeChips, BYTE mode0, BYTE mode1) {
  if (activeChips >= 1) return activeChips;
  if (mode0 == mode1 && (mode0 == 0 || mode0 == 1 || mode0 == 8)) return 1;
  if ((mode0 == 3 && mode1 == 2) || (mode0 == 6 && mode1 == 5)) return 2;
  return 0;
}

}  // namespace

void vrd2CaptureOptionTree::Build(const tCaptureBoardParms& capture, const tChipRegisterBlock& block,
                                  DWORD input) {
  DeleteAllItems();
  parms = capture;
  registers = block;
  connector = input;
  const bool active0 = registers.chip[0].chipActive != 0;
  const bool active1 = registers.chip[1].chipActive != 0;
  const int activeChips = (active0 ? 1 : 0) + (active1 ? 1 : 0);
  const BYTE mode0 = parms.encoder[0].videoMode;
  const BYTE mode1 = parms.encoder[1].videoMode;
  const int groups = EncoderGroupCount(activeChips, mode0, mode1);

  OptionItem* format = AddGroup(*this, IDS_MEDIA_STREAM_FORMAT);
  AddList(*this, format, kVideoInterfaceList, IDS_VIDEO_INTERFACE,
          {IDS_NTSC, IDS_PAL, IDS_SDI_1080I, IDS_SDI_720P, IDS_DEINTERLACED_NTSC, IDS_VIDEO_78},
          VideoInterfaceEntry(mode0, mode1, true));
  // Just the low three bits are the format. Chips that disagree give no selection, which leaves
  // both formats alone on ReadBack.
  const BYTE f0 = parms.encoder[0].codeStreamFormat & 0x07;
  const BYTE f1 = parms.encoder[1].codeStreamFormat & 0x07;
  AddList(*this, format, kStreamFormatList, IDS_STREAM_FORMAT, {IDS_J2C, IDS_JP2},
          f0 == f1 ? StreamFormatEntry(f0) : OptionComboItem::kNoSelection);
  // The connector list is left out when chip 0 is in mode 3 or 6, the first halves of the 1080i
  // and 720p pairs.
  if (mode0 != 3 && mode0 != 6)
    AddList(*this, format, kCaptureConnectorList, IDS_CAPTURE_CONNECTOR, {74, 75, 76, 77},
            connector <= 0xFFFF ? static_cast<int>(IDS_CONNECTOR_FIRST + connector) : -1,
            QStringLiteral("The connector that video is coming into the eval board on"));

  if (groups == 1) {
    BuildEncoderGroup(*this, parms.encoder[0], 0, IDS_ENCODER_PARAMETERS);
  } else if (groups == 2) {
    BuildEncoderGroup(*this, parms.encoder[0], 0, IDS_ENCODER_CHROMA);
    BuildEncoderGroup(*this, parms.encoder[1], kChipOffset, IDS_ENCODER_LUMA);
  }

  if (activeChips == 2) {
    BuildChipRegisterGroup(*this, registers.chip[0], 0, IDS_SOC_CHROMA);
    BuildChipRegisterGroup(*this, registers.chip[1], kChipOffset, IDS_SOC_LUMA);
  } else if (activeChips == 1) {
    const int chip = active0 ? 0 : 1;
    BuildChipRegisterGroup(*this, registers.chip[chip], chip * kChipOffset, IDS_SOC_EXPLORER);
  } else {
    // With no chip active just the PLL registers are offered, for both chips.
    BuildChipPllGroup(*this, registers.chip[0], 0, IDS_SOC_CHROMA);
    BuildChipPllGroup(*this, registers.chip[1], kChipOffset, IDS_SOC_LUMA);
  }
  ExpandGroups(*this);
  MarkBuilt();
}

void vrd2CaptureOptionTree::ReadBack(tCaptureBoardParms& out, tChipRegisterBlock& block, DWORD& input) {
  WriteVideoInterface(SelectedValue(*this, kVideoInterfaceList), parms.encoder[0].videoMode,
                      parms.encoder[1].videoMode);
  const int format = SelectedValue(*this, kStreamFormatList);
  WriteStreamFormat(format, parms.encoder[0].codeStreamFormat);
  WriteStreamFormat(format, parms.encoder[1].codeStreamFormat);
  // A list without a selection (the board reported a code outside it) gives the reported code back.
  if (FindList(*this, kCaptureConnectorList) != nullptr) {
    // Runs just when the list was built; otherwise the reported connector stays. Entry 77 gives 77
    // - 74 = 3, and no selection, -1, changes nothing.
    const int entry = SelectedValue(*this, kCaptureConnectorList);
    if (entry >= static_cast<int>(IDS_CONNECTOR_FIRST))
      connector = static_cast<DWORD>(entry) - IDS_CONNECTOR_FIRST;
  }
  for (int chip = 0; chip < 2; ++chip) {
    // The last argument lets the PLL registers be read back; the render tree passes false.
    ReadBackChipRegisters(*this, registers.chip[chip], chip * kChipOffset, true);
    ReadBackEncoderGroup(*this, parms.encoder[chip], chip * kChipOffset);
  }
  // In modes 0 and 1 both encoders take the same record. The copy must follow the loop and the
  // mode change above: choosing PAL sets mode 1, and values typed for chip 0 then reach both
  // records.
  if (parms.encoder[0].videoMode < 2) parms.encoder[1] = parms.encoder[0];
  out = parms;
  block = registers;
  input = connector;
}

void vrd2CaptureOptionTree::OnItemChanged(OptionItem* item) {
  RefreshMemoryWindow(*this, registers, item);
}

std::vector<BYTE> vrd2CaptureOptionTree::ReadBackBytes() {
  return ReadBackBytesOf(*this, parms, registers, connector);
}
