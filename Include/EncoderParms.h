#pragma once
// The 240-byte encoder parameter record of one chip, its default and its validity check.

#include <cstddef>
#include <cstdint>

#include "Include/VideoMode.h"
#include "Platform/Base/WinTypes.h"

#pragma pack(push, 1)
struct tZtcKelEncoderType2Parms {
  BYTE videoMode;  // eVideoMode
  BYTE precision;  // 0 8-bit, 1 10-bit, 2 12-bit
  BYTE transformLevels;
  BYTE chromaLumaMode;  // 0 Bi C Bi Y .. 3 Uni C Uni Y
  BYTE codeBlockSize;   // 0 32x32, 1 64x32, 2 64x64, 3 128x32
  BYTE waveletKernel;   // 0 9/7 Irrev, 1 5/3 Rever, 2 5/3 Irrev
  BYTE stallParameter;
  BYTE attributeOutput;
  DWORD rateWord;         // bits 0-23 rate target, bits 24-31 rate mode
  BYTE progressionOrder;  // 0 LRCP .. 4 CPRL
  BYTE pixelInterfaceFlags;
  BYTE quantization;
  BYTE codeStreamFormat;  // bits 0-2 stream format, bit 3 suppress NRW Header, bits 4-7 markers
  WORD stepSizes[19];
  BYTE loadStepSizes;
  BYTE visualWeightingMode;  // 0 none, 1 custom, 2 ISO
  WORD yWeights[19];
  WORD cbWeights[19];
  WORD crWeights[19];
  BYTE reserved[6];  // passed to the chip as they are
  DWORD multiLayerRates[16];
};
#pragma pack(pop)

static_assert(sizeof(tZtcKelEncoderType2Parms) == 240);
static_assert(offsetof(tZtcKelEncoderType2Parms, attributeOutput) == 7);
static_assert(offsetof(tZtcKelEncoderType2Parms, rateWord) == 8);
static_assert(offsetof(tZtcKelEncoderType2Parms, progressionOrder) == 12);
static_assert(offsetof(tZtcKelEncoderType2Parms, pixelInterfaceFlags) == 13);
static_assert(offsetof(tZtcKelEncoderType2Parms, quantization) == 14);
static_assert(offsetof(tZtcKelEncoderType2Parms, codeStreamFormat) == 15);
static_assert(offsetof(tZtcKelEncoderType2Parms, stepSizes) == 16);
static_assert(offsetof(tZtcKelEncoderType2Parms, loadStepSizes) == 54);
static_assert(offsetof(tZtcKelEncoderType2Parms, visualWeightingMode) == 55);
static_assert(offsetof(tZtcKelEncoderType2Parms, yWeights) == 56);
static_assert(offsetof(tZtcKelEncoderType2Parms, cbWeights) == 94);
static_assert(offsetof(tZtcKelEncoderType2Parms, crWeights) == 132);
static_assert(offsetof(tZtcKelEncoderType2Parms, reserved) == 170);
static_assert(offsetof(tZtcKelEncoderType2Parms, multiLayerRates) == 176);

// Rate modes (high byte of the rate word).
constexpr BYTE RATEMODE_NO_TRUNCATION = 0;
constexpr BYTE RATEMODE_TARGET_SIZE = 1;
constexpr BYTE RATEMODE_TARGET_QUALITY = 2;
constexpr BYTE RATEMODE_ML_SIZE = 3;
constexpr BYTE RATEMODE_ML_QUALITY = 4;

// Stream formats (bits 0-2 of the code-stream format byte).
constexpr BYTE STREAMFORMAT_RAW = 0;
constexpr BYTE STREAMFORMAT_J2C = 1;
constexpr BYTE STREAMFORMAT_JP2 = 2;
constexpr BYTE STREAMFORMAT_MASK = 0x07;
constexpr BYTE CODESTREAM_SUPPRESS_NRW_HEADER = 0x08;

constexpr DWORD RateTarget(const tZtcKelEncoderType2Parms& parms) {
  return parms.rateWord & 0x00FFFFFFu;
}
constexpr BYTE RateMode(const tZtcKelEncoderType2Parms& parms) {
  return static_cast<BYTE>(parms.rateWord >> 24);
}
constexpr DWORD MakeRateWord(BYTE rateMode, DWORD rateTarget) {
  return (static_cast<DWORD>(rateMode) << 24) | (rateTarget & 0x00FFFFFFu);
}
constexpr BYTE StreamFormat(const tZtcKelEncoderType2Parms& parms) {
  return parms.codeStreamFormat & STREAMFORMAT_MASK;
}

// The driver's default record: 10-bit, 5 levels, Uni C Uni Y, 64x32, 9/7, target size 32768, J2C with header.
constexpr tZtcKelEncoderType2Parms DefaultEncoderParms(BYTE videoMode = VIDEOMODE_NTSC) {
  tZtcKelEncoderType2Parms parms{};
  parms.videoMode = videoMode;
  parms.precision = 1;
  parms.transformLevels = 5;
  parms.chromaLumaMode = 3;
  parms.codeBlockSize = 1;
  parms.rateWord = MakeRateWord(RATEMODE_TARGET_SIZE, 32768);
  parms.codeStreamFormat = STREAMFORMAT_J2C;
  constexpr WORD steps[19] = {28440, 20434, 20434, 20321, 18435, 18435, 18501, 24396, 24396, 24420,
                              26346, 26346, 26300, 28416, 28416, 28348, 30436, 30436, 30386};
  for (int i = 0; i < 19; ++i) parms.stepSizes[i] = steps[i];
  return parms;
}

// True when the record may be programmed into a chip. The video mode is not checked here.
constexpr bool CheckEncoderParameters(const tZtcKelEncoderType2Parms& parms) {
  if (parms.precision > 2 || parms.transformLevels > 6 || parms.chromaLumaMode != 3) return false;
  if (parms.codeBlockSize > 3 || parms.waveletKernel > 2) return false;
  if (parms.stallParameter != 0 || parms.attributeOutput != 0) return false;
  const DWORD target = RateTarget(parms);
  switch (RateMode(parms)) {
    case RATEMODE_NO_TRUNCATION:
    case RATEMODE_TARGET_SIZE:
      break;
    case RATEMODE_TARGET_QUALITY:
      if (target < 256 || target > 2560) return false;
      break;
    case RATEMODE_ML_SIZE:
    case RATEMODE_ML_QUALITY:
      if (target < 1 || target > 16) return false;
      break;
    default:
      return false;
  }
  if (parms.progressionOrder > 4) return false;
  const BYTE format = StreamFormat(parms);
  return format == STREAMFORMAT_J2C || format == STREAMFORMAT_JP2;
}
