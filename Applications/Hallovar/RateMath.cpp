#include "Applications/Hallovar/RateMath.h"

int CodedUnitsPerSecond(BYTE videoMode) {
  switch (videoMode) {
    case 1:
      return 50;
    case 8:
      return 30;
    case 9:
      return 25;
    default:
      return 60;
  }
}

DWORD UncompressedUnitSize(int format) {
  if (format == 0) return 2073600;
  if (format == 1) return 1843200;
  return 351360;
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
  switch (videoMode) {
    case 0:
    case 1:
    case 4:
    case 8:
    case 9:
      // One chip codes the picture with the user's record A; only its target follows the bit rate.
      SetTarget(settings.recordB, bytes);
      SetTarget(settings.recordA, bytes);
      break;
    case 2:
    case 3:
    case 5:
    case 6: {
      const double chroma = bytes / (settings.targetRatio + 1.0);
      SetTarget(settings.recordB, chroma * settings.targetRatio);
      SetTarget(settings.recordA, chroma);
      break;
    }
    default:
      break;
  }
}

RateTexts FormatRates(DWORD frames, DWORD bytes, int format, BYTE precision) {
  RateTexts texts;
  texts.throughput = QString::asprintf("%.1f Mb/s", bytes * 8.0 / 1048576.0);
  const double ratio = bytes == 0 ? 0.0
                                  : frames * static_cast<double>(UncompressedUnitSize(format)) *
                                        PrecisionFactor(precision) / bytes;
  texts.compression = QString::asprintf("%.1f", ratio);
  texts.fps = QString::asprintf("%d", static_cast<int>(frames));
  return texts;
}
