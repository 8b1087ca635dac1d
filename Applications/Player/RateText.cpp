/*
 * Turns a rate in bytes per picture into the figures the rate bar shows, with the video format
 * choosing the factor.
 */
#include "Applications/Player/RateText.h"

unsigned RateFactor(BYTE videoFormat) {
  const bool pal = videoFormat & 1;
  if (videoFormat & 8) return pal ? 200 : 240;
  return pal ? 400 : 480;
}

unsigned WholeMegabits(ULONG bytes, BYTE videoFormat) {
  // 40000 bytes in NTSC fields is 40000 * 480 >> 20 = 18; the 64-bit product cannot wrap.
  return static_cast<unsigned>((static_cast<uint64_t>(bytes) * RateFactor(videoFormat)) >> 20);
}

QString RateDescription(ULONG bytes, BYTE videoFormat) {
  const float megabits = static_cast<float>(bytes) * static_cast<float>(RateFactor(videoFormat)) / 1048576.0f;
  const bool pal = videoFormat & 1;
  const bool frames = videoFormat & 8;
  const double picture = pal ? (frames ? 829440.0 : 414720.0) : (frames ? 699840.0 : 349920.0);
  // A zero rate gives 0.0 instead of a division by zero.
  const double ratio = bytes ? picture / static_cast<double>(bytes) : 0.0;
  return QString::asprintf("%.2f Mbs (%d KB / frame)  (%.1f:1)", static_cast<double>(megabits),
                           RateSliderPosition(bytes), ratio);
}

int RateSliderPosition(ULONG bytes) {
  // 1024 gives 1 and 1025 gives 2.
  return static_cast<int>((static_cast<uint64_t>(bytes) + 1023) / 1024);
}
