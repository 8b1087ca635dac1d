/*
 * Shows an encoder parameter record as a group of tree items and reads the items back into a
 * record. List entries are string ids in consecutive runs, so EntryFor and FieldFor convert
 * between field value and entry by adding or subtracting the first id. The items below the rate
 * control label depend on the mode the record had when the group was built, so reading back has to
 * cope with a tree whose algorithm was changed since. Fields whose item is missing keep the
 * record's value.
 */
#include "Extensions/Common/EncoderParameterGroup.h"

#include "Extensions/Common/PageIds.h"
#include "Extensions/Common/TreeItems.h"
#include "Extensions/OptionTree/OptionCheckItem.h"
#include "Extensions/OptionTree/OptionLabelItem.h"
#include "Extensions/OptionTree/ResourceStrings.h"

namespace board_pages {
namespace {

constexpr int kMaxLayers = 16;  // the record holds sixteen layer values

// The entry of a list whose entries are first, first + 1 ... for field values 0, 1 ...; none when outside.
int EntryFor(unsigned value, UINT first, unsigned count) {
  // With first 32 and count 4, value 2 gives entry 34 ("64 x 64"), while value 4 selects nothing.
  return value < count ? static_cast<int>(first + value) : OptionComboItem::kNoSelection;
}

OptionLabelItem* AddLabel(OptionTree& tree, OptionItem* parent, int id, UINT labelId) {
  auto* label = new OptionLabelItem;
  tree.InsertItem(label, parent);
  label->id = id;
  label->label = LoadResourceString(labelId);
  return label;
}

OptionCheckItem* AddMarker(OptionTree& tree, OptionItem* parent, int id, UINT labelId, bool on) {
  auto* box = new OptionCheckItem;
  tree.InsertItem(box, parent);
  box->id = id;
  box->label = LoadResourceString(labelId);
  box->SetTexts(LoadResourceString(IDS_ON), LoadResourceString(IDS_OFF));
  box->Create(on ? 1 : 0, CheckBoxWindow::kShowStateText);
  return box;
}

// A decimal value of a numeric edit if it reads and lies in [low, high], otherwise the fallback; false
// when the item does not exist.
bool ReadDecimalInRange(OptionTree& tree, int id, unsigned low, unsigned high, unsigned fallback,
                        unsigned& out) {
  OptionEditItem* edit = FindEdit(tree, id);
  if (edit == nullptr) return false;
  int value = 0;
  const bool read = edit->GetDecimal(value) != 0;
  // A negative number becomes a huge unsigned one, so -1 fails the upper bound and takes the
  // fallback.
  const auto number = static_cast<unsigned>(value);
  out = read && number >= low && number <= high ? number : fallback;
  return true;
}

// Maps a selected entry of a list with consecutive entries back to its field value; false without one.
bool FieldFor(int entry, UINT first, unsigned count, BYTE& field) {
  // The inverse of EntryFor: entry 57 with first 54 and count 5 gives field 3. An entry outside
  // the run leaves the field untouched, so a record value that the list could not show survives
  // reading back.
  if (entry < static_cast<int>(first) || entry >= static_cast<int>(first + count)) return false;
  field = static_cast<BYTE>(entry - static_cast<int>(first));
  return true;
}

}  // namespace

void BuildEncoderGroup(OptionTree& tree, const tZtcKelEncoderType2Parms& parms, int offset, UINT titleId) {
  const int K = offset;
  OptionItem* group = AddGroup(tree, titleId);

  AddEdit(tree, group, K + static_cast<int>(IDS_LEVELS), LoadResourceString(IDS_LEVELS),
          OptionEditItem::kNumeric)
      ->SetDecimal(parms.transformLevels);
  AddList(tree, group, K + static_cast<int>(IDS_CODEBLOCK), IDS_CODEBLOCK, {32, 33, 34, 35},
          EntryFor(parms.codeBlockSize, 32, 4));
  AddList(tree, group, K + static_cast<int>(IDS_KERNEL), IDS_KERNEL, {37, 38, 39},
          EntryFor(parms.waveletKernel, 37, 3));

  OptionLabelItem* rate = AddLabel(tree, group, K + static_cast<int>(IDS_RATE_CONTROL), IDS_RATE_CONTROL);
  const BYTE mode = RateMode(parms);
  const DWORD target = RateTarget(parms);
  AddList(tree, rate, K + static_cast<int>(IDS_ALGORITHM), IDS_ALGORITHM, {42, 43, 44, 45, 46},
          EntryFor(mode, 42, 5));
  // Mode 0 has no target, and a mode above 4 matches no algorithm entry, so neither gets a target
  // item.
  if (mode >= 1 && mode <= 4) {
    const UINT label = mode == 1   ? IDS_TARGET_SIZE_LABEL
                       : mode == 2 ? IDS_TARGET_QUALITY_LABEL
                                   : IDS_LAYER_COUNT_LABEL;
    // One id serves all three meanings of the target; only the label tells size, quality and layer
    // count apart.
    AddEdit(tree, rate, K + kTargetItem, LoadResourceString(label), 0)->SetHex32(target);
    if (mode == 3 || mode == 4) {
      OptionLabelItem* layers = AddLabel(tree, rate, K + kLayersItem, IDS_LAYERS);
      // In the multi-layer modes the target is the number of layers. A target of 20 still gives 16
      // rows, with ids 2001 to 2016, since the record has no more values to show.
      const int count = static_cast<int>(std::min<DWORD>(target, kMaxLayers));
      for (int layer = 1; layer <= count; ++layer)
        AddEdit(tree, layers, K + kLayersItem + layer,
                LoadResourceString(IDS_LAYER).replace(QStringLiteral("%d"), QString::number(layer)), 0)
            ->SetHex32(parms.multiLayerRates[layer - 1]);
    }
  }

  AddList(tree, group, K + static_cast<int>(IDS_PROGRESSION), IDS_PROGRESSION, {54, 55, 56, 57, 58},
          EntryFor(parms.progressionOrder, 54, 5));
  AddEdit(tree, group, K + static_cast<int>(IDS_QUANTIZATION), LoadResourceString(IDS_QUANTIZATION),
          OptionEditItem::kNumeric)
      ->SetDecimal(parms.quantization);

  OptionLabelItem* markers = AddLabel(tree, group, K + static_cast<int>(IDS_MARKERS), IDS_MARKERS);
  // Bit 4 is EPH (string 23) and bit 7 is PPT (string 26).
  for (int bit = 4; bit <= 7; ++bit) {
    const UINT label = IDS_EPH + static_cast<UINT>(bit - 4);
    AddMarker(tree, markers, K + static_cast<int>(label), label, (parms.codeStreamFormat & (1u << bit)) != 0);
  }
}

// Typed numbers that are unreadable or out of range are replaced by a default rather than refused:
// 9 transform levels become 5, and a quantization of 300 becomes 0.
void ReadBackEncoderGroup(OptionTree& tree, tZtcKelEncoderType2Parms& parms, int offset) {
  const int K = offset;
  unsigned number = 0;
  if (ReadDecimalInRange(tree, K + static_cast<int>(IDS_LEVELS), 1, 6, 5, number))
    parms.transformLevels = static_cast<BYTE>(number);
  FieldFor(SelectedValue(tree, K + static_cast<int>(IDS_CODEBLOCK)), 32, 4, parms.codeBlockSize);
  FieldFor(SelectedValue(tree, K + static_cast<int>(IDS_KERNEL)), 37, 3, parms.waveletKernel);

  BYTE mode = 0;
  // Without a known algorithm entry the rate word and the layer values stay as they were.
  if (FieldFor(SelectedValue(tree, K + static_cast<int>(IDS_ALGORITHM)), 42, 5, mode)) {
    // The record's own target is the starting point and remains when there is no target item, as
    // in a tree built for No Truncation where another algorithm was then chosen.
    DWORD target = RateTarget(parms);
    if (mode == RATEMODE_NO_TRUNCATION) {
      target = 0;
    } else if (OptionEditItem* item = FindEdit(tree, K + kTargetItem)) {
      DWORD typed = 0;
      item->GetHex(typed);  // unreadable counts as 0 and takes the default
      // The range belongs to the newly chosen mode, though the text may date from the old one:
      // 0x8000 left from a target size exceeds 2560, so as a quality it becomes 1536.
      switch (mode) {
        case RATEMODE_TARGET_SIZE:
          target = typed >= 256 && typed <= 0xFFFFFF ? typed : 0x8000;
          break;
        case RATEMODE_TARGET_QUALITY:
          target = typed >= 256 && typed <= 2560 ? typed : 1536;
          break;
        default:
          target = typed >= 1 && typed <= 16 ? typed : 4;
          break;
      }
    }
    parms.rateWord = MakeRateWord(mode, target);
    if (mode == RATEMODE_ML_SIZE || mode == RATEMODE_ML_QUALITY) {
      // Clearing first keeps old values from lingering beyond the new layer count.
      for (int i = 0; i < kMaxLayers; ++i) parms.multiLayerRates[i] = 0;
      // A target kept from another mode may exceed the sixteen values the record holds.
      const int count = static_cast<int>(std::min<DWORD>(target, kMaxLayers));
      for (int layer = 1; layer <= count; ++layer) {
        DWORD value = 0;
        // A layer without a row reads as 0: going from 2 to 4 layers before the tree is rebuilt
        // stores 0 for layers 3 and 4.
        if (!ReadHex(tree, K + kLayersItem + layer, value)) value = 0;
        parms.multiLayerRates[layer - 1] = value;
      }
    }
  }

  FieldFor(SelectedValue(tree, K + static_cast<int>(IDS_PROGRESSION)), 54, 5, parms.progressionOrder);
  if (ReadDecimalInRange(tree, K + static_cast<int>(IDS_QUANTIZATION), 0, 255, 0, number))
    parms.quantization = static_cast<BYTE>(number);

  // Each marker is read only when the one before it exists.
  for (int bit = 4; bit <= 7; ++bit) {
    auto* box = dynamic_cast<OptionCheckItem*>(tree.FindItem(K + static_cast<int>(IDS_EPH) + (bit - 4)));
    if (box == nullptr || box->Window() == nullptr) break;
    // Only the marker's own bit is set or cleared; the low four bits of the byte are never touched
    // here.
    if (box->IsChecked() != 0)
      parms.codeStreamFormat = static_cast<BYTE>(parms.codeStreamFormat | (1u << bit));
    else
      parms.codeStreamFormat = static_cast<BYTE>(parms.codeStreamFormat & ~(1u << bit));
  }
}

}  // namespace board_pages
