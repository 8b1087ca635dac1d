/*
 * Translates between a list entry and the two chips' mode bytes; the table serves reading and the
 * switch writing, so a new entry needs both.
 */
#include "Extensions/Common/VideoInterface.h"

#include "Extensions/Common/PageIds.h"

namespace board_pages {
namespace {

struct Pair {
  UINT entry;
  BYTE chip0;
  BYTE chip1;
  bool captureOnly;
};
constexpr Pair kPairs[] = {
    {IDS_NTSC, 0, 0, false},
    {IDS_PAL, 1, 1, false},
    {IDS_SDI_1080I, 3, 2, false},
    {IDS_SDI_720P, 6, 5, false},
    {IDS_DEINTERLACED_NTSC, 8, 8, true},
};

}  // namespace

// Both modes must match one row: (3, 2) gives IDS_SDI_1080I, (3, 3) gives -1, and (8, 8) gives -1
// unless capture is set.
int VideoInterfaceEntry(BYTE chip0Mode, BYTE chip1Mode, bool capture) {
  for (const Pair& pair : kPairs)
    if ((capture || !pair.captureOnly) && pair.chip0 == chip0Mode && pair.chip1 == chip1Mode)
      return static_cast<int>(pair.entry);
  return -1;
}

void WriteVideoInterface(int entry, BYTE& chip0Mode, BYTE& chip1Mode) {
  switch (entry) {
    // Going from PAL (1, 1) leaves (0, 1), which reads as -1 until chip 1 is set to 0 too.
    case IDS_NTSC:
      chip0Mode = 0;
      break;
    case IDS_PAL:
      chip0Mode = 1;
      break;
    case IDS_SDI_1080I:
      chip0Mode = 3;
      chip1Mode = 2;
      break;
    case IDS_SDI_720P:
      chip0Mode = 6;
      chip1Mode = 5;
      break;
    case IDS_DEINTERLACED_NTSC:
      chip0Mode = 8;
      chip1Mode = 8;
      break;
    default:
      break;
  }
}

}  // namespace board_pages
