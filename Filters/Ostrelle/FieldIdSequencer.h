#pragma once
// Rewrites the field id of each delivered field so that the decoder sees F0, F1, F0 ... even when the same
// frame is delivered again. After every resync the first delivery keeps the frame's own id and the sequence
// goes on from there.

#include <span>

#include "Platform/Base/WinTypes.h"

class FieldIdSequencer {
 public:
  // Video modes 0, 1 and 3 are field-based; others are left alone.
  static bool AppliesTo(BYTE videoMode) { return videoMode == 0 || videoMode == 1 || videoMode == 3; }

  void RequestResync() { resync_ = true; }

  // Sets byte 3 of the frame (and, for video mode 3, of its second segment) for this delivery. A frame too
  // short for a header, or whose second header would lie outside it, has only the headers inside it changed.
  void Apply(std::span<BYTE> frame, BYTE videoMode);

 private:
  BYTE toggle_ = 0;  // 0, F0 or F1
  bool resync_ = false;
};
