#pragma once
// Bit rate to per-chip target sizes, and the figures of the once-a-second rate display.

#include <QString>

#include "Applications/Hallovar/DemoSettings.h"

// Fields or frames per second of a video mode.
int CodedUnitsPerSecond(BYTE videoMode);
// Uncompressed bytes of one coded unit of a format.
DWORD UncompressedUnitSize(int format);
// Sample precision factor of the precision byte.
double PrecisionFactor(BYTE precision);

// Turns Bit Rate and Target Ratio into the targets of both records (only with Use Bit Rate set).
void ApplyBitRate(DemoSettings& settings);

struct RateTexts {
  QString throughput;   // "%.1f Mb/s"
  QString compression;  // "%.1f"
  QString fps;          // "%d"
};
// Texts for frames and bytes counted in the last second.
RateTexts FormatRates(DWORD frames, DWORD bytes, int format, BYTE precision);
