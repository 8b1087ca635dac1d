/*
 * Alternates the field id of delivered frames, starting from the frame's own id at first use and
 * after a resync.
 */
#include "Filters/Ostrelle/FieldIdSequencer.h"

#include "Filters/Common/NrwHeader.h"

void FieldIdSequencer::Apply(std::span<BYTE> frame, BYTE videoMode) {
  if (!AppliesTo(videoMode) || frame.size() < kNrwHeaderSize) return;
  if (toggle_ == 0 || resync_) {
    resync_ = false;
    // Storing the opposite id makes the flip below yield the frame's own.
    toggle_ = frame[3] == kNrwFirstField ? kNrwSecondField : kNrwFirstField;
  }
  const BYTE id = toggle_ == kNrwFirstField ? kNrwSecondField : kNrwFirstField;
  frame[3] = id;
  if (videoMode == 3) {
    const std::uint64_t second = ReadNrwHeader(frame)->SegmentSize();
    if (second + 3 < frame.size()) frame[second + 3] = id;
  }
  toggle_ = id;
}
