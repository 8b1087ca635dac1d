#pragma once
// The arithmetic of the rate: bytes per compressed field or frame against megabits per second and the
// compression ratio, by video format (bit 0 PAL, bit 3 deinterlaced: whole frames).

#include <QString>

#include "Platform/Base/WinTypes.h"

// Fields or frames per second that the rate is counted in: 480/400 fields, 240/200 frames (NTSC/PAL).
unsigned RateFactor(BYTE videoFormat);
// Whole megabits (of 1048576 bits) per second, truncated; wide enough for any 32-bit rate.
unsigned WholeMegabits(ULONG bytes, BYTE videoFormat);
// "%.2f Mbs (%d KB / frame)  (%.1f:1)".
QString RateDescription(ULONG bytes, BYTE videoFormat);
// The slider position of a rate: whole kilobytes, rounded up.
int RateSliderPosition(ULONG bytes);
