#include "Driver/Logic/ChipRecordForm.h"

#include <cstring>

namespace tressil {
namespace {

// A run of fields of one width: bytes [first, end).
struct tFieldRun {
  std::size_t first;
  std::size_t end;
  std::size_t width;
};

constexpr tFieldRun kEncoderRuns[] = {{0, 8, 1},   {8, 12, 4},   {12, 16, 1},   {16, 54, 2},
                                      {54, 56, 1}, {56, 170, 2}, {170, 176, 1}, {176, 240, 4}};
constexpr tFieldRun kCombinedRuns[] = {
    {0, 2, 2},    {2, 4, 1},     {4, 8, 4},     {8, 32, 2},    {32, 42, 1},   {42, 44, 2},  {44, 48, 4},
    {48, 316, 2}, {316, 318, 1}, {318, 320, 2}, {320, 480, 4}, {480, 482, 2}, {482, 484, 1}};

// Reverses every multi-byte field in place: host order <-> the chip's big-endian stream order.
template <std::size_t N>
void SwapFields(BYTE* bytes, const tFieldRun (&runs)[N]) {
  for (const tFieldRun& run : runs) {
    if (run.width == 1) continue;
    for (std::size_t at = run.first; at + run.width <= run.end; at += run.width) {
      for (std::size_t i = 0; i < run.width / 2; ++i) {
        const BYTE keep = bytes[at + i];
        bytes[at + i] = bytes[at + run.width - 1 - i];
        bytes[at + run.width - 1 - i] = keep;
      }
    }
  }
}

void StreamToWords(const BYTE* stream, std::size_t words, ULONG* out) {
  for (std::size_t w = 0; w < words; ++w) {
    const BYTE* b = stream + 4 * w;
    out[w] = static_cast<ULONG>(b[0]) << 24 | static_cast<ULONG>(b[1]) << 16 | static_cast<ULONG>(b[2]) << 8 |
             b[3];
  }
}

void WordsToStream(const ULONG* words, std::size_t count, BYTE* stream) {
  for (std::size_t w = 0; w < count; ++w) {
    stream[4 * w] = static_cast<BYTE>(words[w] >> 24);
    stream[4 * w + 1] = static_cast<BYTE>(words[w] >> 16);
    stream[4 * w + 2] = static_cast<BYTE>(words[w] >> 8);
    stream[4 * w + 3] = static_cast<BYTE>(words[w]);
  }
}

void PutLe16(BYTE* at, ULONG value) {
  at[0] = static_cast<BYTE>(value);
  at[1] = static_cast<BYTE>(value >> 8);
}

void PutLe32(BYTE* at, ULONG value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(value >> (8 * i));
}

// Video mode code (byte 3) and video mode word (bytes 4-7) of the combined record.
void VideoModeFields(BYTE mode, BYTE& code, ULONG& word) {
  switch (mode) {
    case 0:
      code = 0x00, word = 0xC0000000;
      break;
    case 1:
      code = 0x01, word = 0xC0000000;
      break;
    case 2:
      code = 0x80, word = 0x40008000;
      break;
    case 3:
      code = 0x81, word = 0x80000000;
      break;
    case 4:
      code = 0xFF, word = 0;
      break;
    case 5:
      code = 0xC0, word = 0x40008000;
      break;
    case 6:
      code = 0xC1, word = 0x80000000;
      break;
    case 8:
      code = 0x02, word = 0xC0002000;
      break;
    case 9:
      code = 0x03, word = 0xC0002000;
      break;
    default:
      code = 0x00, word = 0;
      break;
  }
}

}  // namespace

void ChipRecordForm::EncoderToChip(const BYTE* record, ULONG* words) {
  BYTE stream[kEncoderBytes];
  std::memcpy(stream, record, kEncoderBytes);
  SwapFields(stream, kEncoderRuns);
  StreamToWords(stream, kEncoderWords, words);
}

void ChipRecordForm::EncoderFromChip(const ULONG* words, BYTE* record) {
  WordsToStream(words, kEncoderWords, record);
  SwapFields(record, kEncoderRuns);
}

void ChipRecordForm::CombinedToChip(const BYTE* record, ULONG* words) {
  BYTE stream[kCombinedBufferBytes];
  std::memcpy(stream, record, kCombinedBufferBytes);
  SwapFields(stream, kCombinedRuns);
  StreamToWords(stream, kCombinedWords, words);
}

void ChipRecordForm::CombinedFromChip(const ULONG* words, BYTE* record) {
  WordsToStream(words, kCombinedWords, record);
  SwapFields(record, kCombinedRuns);
}

void ChipRecordForm::DecoderToChip(const BYTE* record, ULONG* words) {
  StreamToWords(record, kDecoderWords, words);
}

bool ChipRecordForm::InGroup(int group, std::size_t byte) {
  switch (group) {
    case kGroupBootOnly:
      return byte <= 13 || byte == 15 || (byte >= 170 && byte <= 175);
    case kGroupLayers:
      return byte >= 176 && byte <= 239;
    case kGroupRateTarget:
      return byte >= 8 && byte <= 10;
    case kGroupSteps:
      return byte == 14 || (byte >= 16 && byte <= 54);
    case kGroupWeights:
      return byte >= 55 && byte <= 169;
    default:
      return false;
  }
}

bool ChipRecordForm::GroupChanged(int group, const BYTE* record, const BYTE* chipCopy) {
  for (std::size_t i = 0; i < kEncoderBytes; ++i) {
    if (InGroup(group, i) && record[i] != chipCopy[i]) return true;
  }
  return false;
}

ChipRecordForm::EncoderBytes ChipRecordForm::MergeGroup(int group, const BYTE* record, const BYTE* chipCopy) {
  EncoderBytes merged{};
  for (std::size_t i = 0; i < kEncoderBytes; ++i) merged[i] = InGroup(group, i) ? record[i] : chipCopy[i];
  return merged;
}

ChipRecordForm::CombinedBytes ChipRecordForm::BuildCombined(const tZtcKelEncoderType2Parms& record) {
  CombinedBytes out{};
  const auto* r = reinterpret_cast<const BYTE*>(&record);
  BYTE code = 0;
  ULONG modeWord = 0;
  VideoModeFields(r[0], code, modeWord);
  modeWord = (modeWord & ~0x00FF0000u) | 0x00010000u;
  modeWord = (modeWord & ~0x30000000u) | (static_cast<ULONG>(r[1] & 3) << 28);
  out[3] = code;
  PutLe32(&out[4], modeWord);
  out[32] = r[4];
  out[33] = r[5];
  out[34] = r[2];
  for (std::size_t i = 35; i <= 40; ++i) out[i] = 1;
  PutLe16(&out[48], r[14]);
  const ULONG rateTarget = record.rateWord & 0x00FFFFFF;
  const BYTE rateMode = r[11];
  out[316] = rateMode;
  out[317] = 1;
  PutLe16(&out[318], rateMode == 3 || rateMode == 4 ? (rateTarget & 0xFFFF) : 1);
  std::memcpy(&out[320], &r[176], 32);
  if (rateMode <= 2) PutLe32(&out[320], rateTarget);
  const BYTE format = r[15];
  ULONG option = (format & 0x07) | static_cast<ULONG>(r[12] & 0x0F) << 4;
  if (format & 0x10) option |= 1u << 8;
  if (format & 0x20) option |= 1u << 9;
  if (format & 0x40) option |= 1u << 10;
  if (format & 0x80) option |= 1u << 11;
  if (format & 0x08) option |= 1u << 12;
  option |= 1u << 13;
  PutLe16(&out[480], option);
  return out;
}

bool ChipRecordForm::InCombinedMask(std::size_t byte) {
  return byte <= 49 || (byte >= 316 && byte <= 351) || byte == 480 || byte == 481;
}

}  // namespace tressil
