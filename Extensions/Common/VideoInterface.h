#pragma once
// The "Video Interface" choice of the render and capture trees: the pair of video modes (chip 0, chip 1) that
// each entry stands for.

#include "Platform/Base/WinTypes.h"

namespace board_pages {

// The entry that shows the pair; -1 for a pair no entry stands for. The capture list also has
// "Deinterlaced NTSC" (8, 8).
int VideoInterfaceEntry(BYTE chip0Mode, BYTE chip1Mode, bool capture);

// Writes the modes of the selected entry: the one-chip entries write chip 0 only (chip 1 follows it later);
// no selection or an entry without modes writes nothing.
void WriteVideoInterface(int entry, BYTE& chip0Mode, BYTE& chip1Mode);

}  // namespace board_pages
