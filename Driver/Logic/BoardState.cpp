#include "Driver/Logic/BoardState.h"

namespace tressil {

eBoardState DecideBoardState(bool chip0Ready, bool chip1Ready, bool hdModulePresent, bool hdVariant) {
  const bool both = chip0Ready && chip1Ready;
  if (hdModulePresent) return both ? kBoardStateHdModule : kBoardStateNone;
  if (hdVariant) return both ? kBoardStateHdVariant : kBoardStateNone;
  if (both) return kBoardStateTwoChips;
  if (chip1Ready) return kBoardStateOneChip;
  return kBoardStateNone;
}

}  // namespace tressil
