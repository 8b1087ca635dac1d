/*
 * Checks how the sequencer rewrites the field id, byte 3 of a segment header, when frames are
 * delivered repeatedly: the first id comes from the frame and the following ones alternate. Frames
 * are built by hand and passed by value to the delivery helper, so each delivery starts from
 * unmodified bytes. Further cases cover a resync, modes that must stay untouched and frames
 * shorter than their headers claim.
 */
#include "Filters/Ostrelle/FieldIdSequencer.h"

#include <gtest/gtest.h>

#include <vector>

#include "Filters/Common/NrwHeader.h"

namespace {

// A 1080i sample: a chroma segment of `words` payload words, then a luma segment, both with field id F0.
std::vector<BYTE> TwoSegmentFrame(DWORD words) {
  std::vector<BYTE> frame;
  for (BYTE mode : {BYTE{3}, BYTE{2}}) {
    tNrwHeader header{{0xFF, 0xFF, 0xFF}, kNrwFirstField, {}, 1, mode, {0, 2}, {}};
    header.SetPayloadWords(words);
    const auto* bytes = reinterpret_cast<const BYTE*>(&header);
    frame.insert(frame.end(), bytes, bytes + sizeof header);
    frame.insert(frame.end(), 4 * words, 0x55);
  }
  return frame;
}

std::vector<BYTE> Deliver(FieldIdSequencer& sequencer, std::vector<BYTE> frame, BYTE mode) {
  sequencer.Apply(frame, mode);
  return frame;
}

}  // namespace

TEST(FieldIdSequencer, AlternatesBothSegmentsOfARepeatedFrameStartingWithItsOwnId) {
  FieldIdSequencer sequencer;
  const std::vector<BYTE> frame = TwoSegmentFrame(3);
  // Offset of the luma header's field id: 16 bytes of chroma header, 3 words of 4 bytes, then 3
  // bytes into the next header, 31 in all.
  const std::size_t second = 16 + 12 + 3;
  const BYTE expected[] = {kNrwFirstField, kNrwSecondField, kNrwFirstField, kNrwSecondField};
  for (BYTE id : expected) {
    const std::vector<BYTE> out = Deliver(sequencer, frame, 3);
    EXPECT_EQ(out[3], id);
    EXPECT_EQ(out[second], id);
  }
}

TEST(FieldIdSequencer, AResyncReseedsFromTheFramesOwnId) {
  FieldIdSequencer sequencer;
  std::vector<BYTE> frame = TwoSegmentFrame(1);
  EXPECT_EQ(Deliver(sequencer, frame, 0)[3], kNrwFirstField);
  EXPECT_EQ(Deliver(sequencer, frame, 0)[3], kNrwSecondField);
  sequencer.RequestResync();
  EXPECT_EQ(Deliver(sequencer, frame, 0)[3], kNrwFirstField);
  // With the other id in the frame, the reseeded sequence must start with that one, which shows
  // that the seed is not a constant.
  frame[3] = kNrwSecondField;
  sequencer.RequestResync();
  EXPECT_EQ(Deliver(sequencer, frame, 1)[3], kNrwSecondField);
  EXPECT_EQ(Deliver(sequencer, frame, 1)[3], kNrwFirstField);
}

TEST(FieldIdSequencer, LeavesFrameModesAndShortOrInconsistentFramesAlone) {
  FieldIdSequencer sequencer;
  std::vector<BYTE> frame = TwoSegmentFrame(1);
  // The two segments now carry different ids, so writing the first one's id into both would be
  // noticed.
  frame[3] = kNrwSecondField;
  for (BYTE mode : {BYTE{2}, BYTE{4}, BYTE{5}, BYTE{6}, BYTE{8}, BYTE{9}})
    EXPECT_EQ(Deliver(sequencer, frame, mode), frame);

  std::vector<BYTE> tiny(10, 0xAA);
  EXPECT_EQ(Deliver(sequencer, tiny, 3), tiny);

  // A chroma header that claims more words than the frame holds: only the first header changes.
  std::vector<BYTE> lying = TwoSegmentFrame(1);
  lying[12] = 0x7F;
  // The output is compared from byte 4 on, past the id at byte 3, so the luma header must be
  // unchanged.
  const std::vector<BYTE> out = Deliver(sequencer, lying, 3);
  EXPECT_EQ(std::vector<BYTE>(out.begin() + 4, out.end()), std::vector<BYTE>(lying.begin() + 4, lying.end()));
}
