#pragma once
// The board state decided at device start from the chips that answered and the video path's findings, and the
// "Parameters" value whose PLL word the chips of that state get.

#include "Platform/Base/WinTypes.h"

namespace tressil {

enum eBoardState : LONG {
  kBoardStateNone = 0,       // start fails
  kBoardStateOneChip = 1,    // standard definition, the chip is chip 1
  kBoardStateTwoChips = 2,   // standard definition
  kBoardStateHdModule = 3,   // two chips with the HD module
  kBoardStateHdVariant = 4,  // two chips of the HD variant detected over I2C
};

// chipNReady: the chip answered at initialization and has a revision of at least 1.
eBoardState DecideBoardState(bool chip0Ready, bool chip1Ready, bool hdModulePresent, bool hdVariant);

}  // namespace tressil
