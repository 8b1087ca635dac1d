#pragma once
// The chip form of the parameter records: the chip's memory is a stream of big-endian 32-bit words, and a
// host record goes there with every byte in its place and every 16-bit and 32-bit field big-endian. Also the
// encoder record's field groups and the conversion of an encoder record into the combined-image record.

#include <array>
#include <cstddef>

#include "Include/EncoderParms.h"
#include "Platform/Base/WinTypes.h"

namespace tressil {

class ChipRecordForm {
 public:
  static constexpr std::size_t kEncoderBytes = 240;
  static constexpr std::size_t kEncoderWords = 60;
  static constexpr std::size_t kCombinedBytes = 482;
  static constexpr std::size_t kCombinedBufferBytes = 484;  // 121 words, the last with two pad bytes
  static constexpr std::size_t kCombinedWords = 121;
  static constexpr std::size_t kDecoderWords = 3;

  using EncoderBytes = std::array<BYTE, kEncoderBytes>;
  using CombinedBytes = std::array<BYTE, kCombinedBufferBytes>;

  // Host record bytes to chip words and back, field by field.
  static void EncoderToChip(const BYTE* record, ULONG* words);
  static void EncoderFromChip(const ULONG* words, BYTE* record);
  static void CombinedToChip(const BYTE* record, ULONG* words);
  static void CombinedFromChip(const ULONG* words, BYTE* record);
  // The decoder record is bytes only: three big-endian words of its bytes in order.
  static void DecoderToChip(const BYTE* record, ULONG* words);

  // Encoder field groups: 0 boot-only, 1 multi-layer rates, 2 rate target, 3 quantization and step sizes,
  // 4 visual weighting.
  enum eGroup {
    kGroupBootOnly = 0,
    kGroupLayers = 1,
    kGroupRateTarget = 2,
    kGroupSteps = 3,
    kGroupWeights = 4
  };
  static constexpr int kGroupCount = 5;
  static bool InGroup(int group, std::size_t byte);
  static bool GroupChanged(int group, const BYTE* record, const BYTE* chipCopy);
  // The chip's copy with the group's bytes taken from the record.
  static EncoderBytes MergeGroup(int group, const BYTE* record, const BYTE* chipCopy);

  // The combined-image record that the firmware reads in place of the encoder record (host order).
  static CombinedBytes BuildCombined(const tZtcKelEncoderType2Parms& record);
  // Bytes of the combined record that come from the converted record; the rest keep the chip's values.
  static bool InCombinedMask(std::size_t byte);
};

}  // namespace tressil
