/*
 * Turns a bit rate into the target sizes stored in the two chip records, and one second's frame
 * and byte counts into display text. Both directions count a megabit as 1048576 bits. The pace and
 * the split between the chips come from record A's video mode, so the format's modes must be in
 * the records before a bit rate is applied.
 */
#include "Applications/Hallovar/RateMath.h"

#include "Include/PictureKinds.h"

int CodedUnitsPerSecond(BYTE videoMode) {
  const tPictureKind* kind = PictureKindOfMode(videoMode);
  return kind != nullptr ? kind->pacingRate : 60;
}

DWORD UncompressedUnitSize(int format) {
  // A high-definition picture counts whole; every standard-definition kind counts as one NTSC field.
  const tPictureKind* kind = PictureKindOfDemoFormat(format);
  return TwoBytePictureBytes(kind != nullptr && kind->twoSegment ? *kind
                                                                 : PictureKindOf(eRangeKind::NtscField));
}

double PrecisionFactor(BYTE precision) {
  if (precision == 1) return 1.25;
  if (precision == 2) return 1.5;
  return 1.0;
}

namespace {
void SetTarget(tZtcKelEncoderType2Parms& record, double target) {
  record.rateWord = MakeRateWord(RATEMODE_TARGET_SIZE, static_cast<DWORD>(target));
}
}  // namespace

void ApplyBitRate(DemoSettings& settings) {
  if (!settings.useBitRate) return;
  const BYTE videoMode = settings.recordA.videoMode;
  const double bytes = settings.bitRate * 1048576.0 / CodedUnitsPerSecond(videoMode) / 8.0;
  const tPictureKind* kind = PictureKindOfMode(videoMode);
  if (kind != nullptr && kind->twoSegment) {
    // With ratio 6 the bytes fall into seven shares, one for chroma and six for luma. At 20 Mb/s
    // and 60 units per second, 43690.67 bytes become 6241 and 37449 once SetTarget drops the
    // fractions.
    const double chroma = bytes / (settings.targetRatio + 1.0);
    SetTarget(settings.recordB, chroma * settings.targetRatio);
    SetTarget(settings.recordA, chroma);
  } else if (kind != nullptr || videoMode == VIDEOMODE_CUSTOM) {
    // One chip codes the picture with the user's record A; only its target follows the bit rate.
    SetTarget(settings.recordB, bytes);
    SetTarget(settings.recordA, bytes);
  }
}

RateTexts FormatRates(DWORD frames, DWORD bytes, int format, BYTE precision) {
  RateTexts texts;
  texts.throughput = QString::asprintf("%.1f Mb/s", bytes * 8.0 / 1048576.0);
  // A second without bytes shows 0.0 instead of dividing by zero.
  const double ratio = bytes == 0 ? 0.0
                                  : frames * static_cast<double>(UncompressedUnitSize(format)) *
                                        PrecisionFactor(precision) / bytes;
  texts.compression = QString::asprintf("%.1f", ratio);
  texts.fps = QString::asprintf("%d", static_cast<int>(frames));
  return texts;
}
