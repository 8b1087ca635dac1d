/*
 * Turns the host's parameter struct into two big-endian byte layouts, and either layout into
 * EncoderSettings. The two settings readers share CodeBlockSize, PrecisionBits and FormatFlags, so
 * those codes mean the same in both layouts. Offsets are literals in writer and reader alike, so
 * moving a field means changing both. Input lengths are not checked: the caller must pass a full
 * record.
 */
#include "Platform/Board/Chip/EncoderSettings.h"

#include <cstring>

namespace board {

namespace {

std::uint16_t Be16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
std::uint32_t Be32(const std::uint8_t* p) {
  // Each byte is widened before its shift; a first byte of 0x80 or more, promoted to int, would
  // otherwise be shifted into the sign bit.
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
void PutBe16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
void PutBe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

void CodeBlockSize(int code, EncoderSettings& s) {
  static constexpr int kSizes[4][2] = {{32, 32}, {64, 32}, {64, 64}, {128, 32}};
  // Codes outside 0 to 3 take entry 1, 64 by 32, the same size as the defaults in EncoderSettings.
  const int c = code >= 0 && code <= 3 ? code : 1;
  s.codeBlockWidth = kSizes[c][0];
  s.codeBlockHeight = kSizes[c][1];
}

int PrecisionBits(int code) {
  return code == 0 ? 8 : code == 2 ? 12 : 10;
}

void FormatFlags(std::uint8_t flags, EncoderSettings& s) {
  s.streamFormat = flags & STREAMFORMAT_MASK;
  s.suppressHeader = (flags & 0x08) != 0;
  s.eph = (flags & 0x10) != 0;
  s.sop = (flags & 0x20) != 0;
  s.plt = (flags & 0x40) != 0;
  s.ppt = (flags & 0x80) != 0;
}

// Video mode code of the combined record (byte 3) back to eVideoMode.
int VideoModeFromCombinedCode(std::uint8_t code) {
  switch (code) {
    case 0x01:
      return VIDEOMODE_PAL;
    case 0x80:
      return VIDEOMODE_1080I_LUMA;
    case 0x81:
      return VIDEOMODE_1080I_CHROMA;
    case 0xFF:
      return VIDEOMODE_CUSTOM;
    case 0xC0:
      return VIDEOMODE_720P_LUMA;
    case 0xC1:
      return VIDEOMODE_720P_CHROMA;
    case 0x02:
      return VIDEOMODE_DEINTERLACED_NTSC;
    case 0x03:
      return VIDEOMODE_DEINTERLACED_PAL;
    // 0x00 lands here too. CombinedRecordChipForm writes it for entries 0 and 7 of its table, so a
    // mode stored through entry 7 reads back as NTSC.
    default:
      return VIDEOMODE_NTSC;
  }
}

}  // namespace

std::array<std::uint8_t, kEncoderRecordBytes> EncoderRecordToChipForm(const tZtcKelEncoderType2Parms& r) {
  std::array<std::uint8_t, kEncoderRecordBytes> out{};
  const auto* raw = reinterpret_cast<const std::uint8_t*>(&r);
  // These bytes, and the four at 12, are copied as they lie, so the struct's layout must match the
  // chip form there. The rate word and the arrays go through the Put helpers, whose result does
  // not depend on the host's byte order.
  std::memcpy(out.data(), raw, 8);
  PutBe32(&out[8], r.rateWord);
  std::memcpy(&out[12], raw + 12, 4);
  for (int i = 0; i < 19; ++i) PutBe16(&out[16 + 2 * i], r.stepSizes[i]);
  out[54] = r.loadStepSizes;
  out[55] = r.visualWeightingMode;
  for (int i = 0; i < 19; ++i) {
    PutBe16(&out[56 + 2 * i], r.yWeights[i]);
    PutBe16(&out[94 + 2 * i], r.cbWeights[i]);
    PutBe16(&out[132 + 2 * i], r.crWeights[i]);
  }
  std::memcpy(&out[170], r.reserved, 6);
  for (int i = 0; i < 16; ++i) PutBe32(&out[176 + 4 * i], r.multiLayerRates[i]);
  return out;
}

tZtcKelEncoderType2Parms EncoderRecordFromChipForm(const std::uint8_t* c) {
  tZtcKelEncoderType2Parms r{};
  auto* raw = reinterpret_cast<std::uint8_t*>(&r);
  std::memcpy(raw, c, 8);
  r.rateWord = Be32(&c[8]);
  std::memcpy(raw + 12, &c[12], 4);
  // Nineteen two-byte values fill bytes 16 to 53, which puts the next single bytes at 54 and 55.
  for (int i = 0; i < 19; ++i) r.stepSizes[i] = Be16(&c[16 + 2 * i]);
  r.loadStepSizes = c[54];
  r.visualWeightingMode = c[55];
  for (int i = 0; i < 19; ++i) {
    r.yWeights[i] = Be16(&c[56 + 2 * i]);
    r.cbWeights[i] = Be16(&c[94 + 2 * i]);
    r.crWeights[i] = Be16(&c[132 + 2 * i]);
  }
  std::memcpy(r.reserved, &c[170], 6);
  for (int i = 0; i < 16; ++i) r.multiLayerRates[i] = Be32(&c[176 + 4 * i]);
  return r;
}

std::vector<std::uint8_t> CombinedRecordChipForm(const tZtcKelEncoderType2Parms& r) {
  // The option word ends at byte 481; the last two bytes stay zero and fill up the final 32-bit
  // word.
  std::vector<std::uint8_t> out(484, 0);
  static constexpr struct {
    std::uint8_t code;
    std::uint32_t word;
  } kModes[10] = {{0x00, 0xC0000000}, {0x01, 0xC0000000}, {0x80, 0x40008000}, {0x81, 0x80000000},
                  {0xFF, 0},          {0xC0, 0x40008000}, {0xC1, 0x80000000}, {0x00, 0},
                  {0x02, 0xC0002000}, {0x03, 0xC0002000}};
  const auto& mode = kModes[r.videoMode <= 9 ? r.videoMode : 7];
  out[3] = mode.code;
  std::uint32_t modeWord = mode.word;
  modeWord = (modeWord & ~0x00FF0000u) | 0x00010000u;
  // Precision replaces bits 28 and 29 and leaves the mode's top two bits alone: 0xC0010000 with
  // precision 2 becomes 0xE0010000, which reads back as 0xE & 3 = 2, or 12 bits.
  modeWord = (modeWord & ~0x30000000u) | (static_cast<std::uint32_t>(r.precision & 3) << 28);
  PutBe32(&out[4], modeWord);
  out[32] = r.codeBlockSize;
  out[33] = r.waveletKernel;
  out[34] = r.transformLevels;
  for (int i = 35; i <= 40; ++i) out[i] = 1;
  PutBe16(&out[48], r.quantization);
  const std::uint8_t rateMode = RateMode(r);
  out[316] = rateMode;
  out[317] = 1;
  PutBe16(&out[318], rateMode >= 3 ? static_cast<std::uint16_t>(RateTarget(r)) : 1);
  for (int i = 0; i < 8; ++i) PutBe32(&out[320 + 4 * i], r.multiLayerRates[i]);
  // Must follow the loop above, because in modes 0 to 2 the target takes the place of the first
  // layer value.
  if (rateMode <= 2) PutBe32(&out[320], RateTarget(r));
  const std::uint8_t f = r.codeStreamFormat;
  // The flags are rearranged, with 0x08 going above the others: format 0x1A with progression 4
  // gives 0x0042, then bits 8, 12 and 13 make it 0x3142.
  std::uint16_t option = static_cast<std::uint16_t>((f & 7) | (r.progressionOrder & 0xF) << 4);
  if (f & 0x10) option |= 1u << 8;
  if (f & 0x20) option |= 1u << 9;
  if (f & 0x40) option |= 1u << 10;
  if (f & 0x80) option |= 1u << 11;
  if (f & 0x08) option |= 1u << 12;
  option |= 1u << 13;
  PutBe16(&out[480], option);
  return out;
}

EncoderSettings SettingsFromEncoderRecord(const std::uint8_t* c) {
  EncoderSettings s;
  s.videoMode = c[0];
  s.precision = PrecisionBits(c[1]);
  s.transformLevels = c[2];
  CodeBlockSize(c[4], s);
  s.waveletKernel = c[5] <= 2 ? c[5] : 0;
  // Mode and target share one word: 0x03000014 is mode 3 with target 20.
  const std::uint32_t rateWord = Be32(&c[8]);
  s.rateMode = static_cast<int>(rateWord >> 24);
  s.rateTarget = rateWord & 0x00FFFFFFu;
  s.progressionOrder = c[12];
  FormatFlags(c[15], s);
  for (int i = 0; i < 16; ++i) s.layerValues.push_back(Be32(&c[176 + 4 * i]));
  return s;
}

EncoderSettings SettingsFromCombinedRecord(const std::uint8_t* c) {
  EncoderSettings s;
  s.videoMode = VideoModeFromCombinedCode(c[3]);
  s.precision = PrecisionBits(static_cast<int>(Be32(&c[4]) >> 28) & 3);
  CodeBlockSize(c[32], s);
  s.waveletKernel = c[33] <= 2 ? c[33] : 0;
  s.transformLevels = c[34];
  s.rateMode = c[316];
  for (int i = 0; i < 8; ++i) s.layerValues.push_back(Be32(&c[320 + 4 * i]));
  // Needs the layer values already read, since modes below 3 take their target from the first one.
  if (s.rateMode >= 3)
    s.rateTarget = Be16(&c[318]);
  else
    s.rateTarget = s.layerValues[0] & 0x00FFFFFFu;
  const std::uint16_t option = Be16(&c[480]);
  // Rebuilds the format byte of the 240-byte record so that FormatFlags can decode it: 0x3142
  // gives back 0x1A.
  std::uint8_t flags = static_cast<std::uint8_t>(option & 7);
  if (option & (1u << 8)) flags |= 0x10;
  if (option & (1u << 9)) flags |= 0x20;
  if (option & (1u << 10)) flags |= 0x40;
  if (option & (1u << 11)) flags |= 0x80;
  if (option & (1u << 12)) flags |= 0x08;
  FormatFlags(flags, s);
  s.progressionOrder = (option >> 4) & 0xF;
  return s;
}

}  // namespace board
