/*
 * Turns one stream's datagrams back into frames and publishes each whole one to another thread.
 * Accept checks a datagram and keeps the loss count, then Place copies the payload and marks its
 * index. The last datagram of a series triggers the completeness test. A one-segment frame then
 * goes straight to Complete, while a two-segment frame waits for its luma series and passes
 * through Join. Apart from the ready frame's index and length, which readyLock_ guards, the state
 * belongs to the thread that calls Accept.
 */
#include "Filters/Common/NetFrameReassembler.h"

#include <cstring>

#include "Filters/Common/NrwHeader.h"
#include "Include/VideoMode.h"

// A new frame number clears the marks, so datagrams of two frames cannot add up to one whole
// series. Accept has already limited index to the bitset's range.
void NetFrameReassembler::SeriesTrack::Mark(DWORD frameNumber, WORD index) {
  if (!any || frame != frameNumber) {
    received.reset();
    frame = frameNumber;
    any = true;
  }
  received.set(index);
}

// Needs each index from 0 to lastIndex marked for this very frame. Duplicates and reordering
// before the last datagram do no harm.
bool NetFrameReassembler::SeriesTrack::WholeUpTo(DWORD frameNumber, WORD lastIndex) const {
  if (!any || frame != frameNumber) return false;
  for (int i = 0; i <= lastIndex; ++i) {
    if (!received.test(static_cast<std::size_t>(i))) return false;
  }
  return true;
}

NetFrameReassembler::NetFrameReassembler(int packetSize, BYTE videoMode)
    : payloadSize_(IsValidPacketSize(packetSize) ? static_cast<std::size_t>(packetSize) - kNetPacketHeaderSize
                                                 : 0),
      twoSegment_(IsTwoSegmentVideoMode(videoMode)) {
  // Buffers get their full size once, so Place can copy to any offset that Accept has checked.
  frames_[0].assign(kNetFrameBufferSize, 0);
  frames_[1].assign(kNetFrameBufferSize, 0);
  if (twoSegment_) {
    segments_[0].assign(kNetSegmentBufferSize, 0);
    segments_[1].assign(kNetSegmentBufferSize, 0);
  }
}

// One-segment payloads go directly into the frame being written, while two-segment payloads stay
// in side buffers until Join knows the chroma size.
std::vector<BYTE>& NetFrameReassembler::BufferOf(int series) {
  return twoSegment_ ? segments_[series] : frames_[writeFrame_];
}

eDatagramResult NetFrameReassembler::Accept(std::span<const BYTE> datagram) {
  if (payloadSize_ == 0) return eDatagramResult::Refused;
  const std::optional<tNetPacketHeader> read = ReadNetPacketHeader(datagram);
  if (!read) return eDatagramResult::Refused;
  const tNetPacketHeader& header = *read;
  if (header.marker != kNetPacketMarker) return eDatagramResult::Ignored;
  const WORD index = header.Index();
  if (index > kMaxNetPacketIndex) return eDatagramResult::Ignored;

  // A datagram that would write outside its buffer, or carries less than it claims, changes nothing.
  const std::size_t bytes = header.IsLast() ? header.ValidBytes() : payloadSize_;
  const std::size_t offset = index * payloadSize_;
  // With packet size 4000 the payload is 3988, so in a one-segment stream index 154 starts at
  // 614152 and fits only as a last datagram of at most 248 bytes.
  if (bytes > payloadSize_ || offset + bytes > CapacityOf() ||
      datagram.size() < kNetPacketHeaderSize + bytes) {
    return eDatagramResult::Refused;
  }

  const int series = twoSegment_ ? (IsChromaVideoMode(header.videoMode) ? kChroma : kLuma) : kWhole;
  const DWORD frameNumber = header.FrameNumber();
  if (index > highestIndex_) highestIndex_ = index;

  if (!haveFrame_) {
    // Reassembly starts at the beginning of a series; anything earlier is skipped without counting
    // as lost.
    if (index != 0) return eDatagramResult::Ignored;
    haveFrame_ = true;
    currentFrame_ = frameNumber;
    lastIndex_ = 0;
    return Place(datagram, header, series);
  }
  if (index == 0) {
    currentFrame_ = frameNumber;
    return Place(datagram, header, series);
  }
  if (index == 1 || index > lastIndex_ + 1) {
    // After index 4, index 7 adds 2 lost datagrams. The count is bookkeeping; the frame itself
    // fails later, when WholeUpTo finds the unmarked indexes.
    if (index > lastIndex_ + 1) lost_ += static_cast<std::uint64_t>(index - lastIndex_ - 1);
    return Place(datagram, header, series);
  }
  if (frameNumber == currentFrame_) return Place(datagram, header, series);

  // A new frame whose first datagrams were lost: the tail of the last frame and the head of this one.
  currentFrame_ = frameNumber;
  // The tail is an estimate from the highest index seen so far. With highest 9, last 7 and a new
  // frame starting at index 3, it counts 2 + 3 = 5.
  lost_ += static_cast<std::uint64_t>(highestIndex_ - lastIndex_ + index);
  // In two-segment mode this datagram is discarded and a waiting chroma series is given up, but
  // lastIndex_ still advances so that the next gap is measured from here.
  if (twoSegment_) {
    lastIndex_ = index;
    chromaEnded_ = false;
    ++dropped_;
    return eDatagramResult::FrameDropped;
  }
  return Place(datagram, header, series);
}

// Relies on Accept's bounds checks and makes none of its own. The datagram may end a series, in
// which case the result tells what became of the frame.
eDatagramResult NetFrameReassembler::Place(std::span<const BYTE> datagram, const tNetPacketHeader& header,
                                           int series) {
  const WORD index = header.Index();
  const DWORD frameNumber = header.FrameNumber();
  lastIndex_ = index;
  const std::size_t offset = index * payloadSize_;
  const std::size_t bytes = header.IsLast() ? header.ValidBytes() : payloadSize_;
  std::memcpy(BufferOf(series).data() + offset, datagram.data() + kNetPacketHeaderSize, bytes);
  SeriesTrack& track = track_[series];
  track.Mark(frameNumber, index);
  // A chroma datagram overwrites the segment that an ended chroma series left for the join.
  if (twoSegment_ && series == kChroma) chromaEnded_ = false;
  if (!header.IsLast()) return eDatagramResult::Placed;

  // Must be evaluated before the reset below. A datagram arriving after its series' last one
  // therefore cannot complete that series.
  const bool whole = track.WholeUpTo(frameNumber, index);
  // The length follows from the last datagram: payload 988, index 2 and 100 valid bytes give 1976
  // + 100 = 2076.
  seriesLength_[series] = offset + bytes;
  track.Reset();
  if (!twoSegment_) {
    if (whole) return Complete(offset + bytes);
    ++dropped_;
    return eDatagramResult::FrameDropped;
  }
  if (series == kChroma) {
    // An incomplete chroma series is still reported as Placed; the drop is counted when the luma
    // series ends.
    chromaEnded_ = whole;
    chromaFrame_ = frameNumber;
    return eDatagramResult::Placed;
  }
  if (whole) return Join(frameNumber);
  chromaEnded_ = false;
  ++dropped_;
  return eDatagramResult::FrameDropped;
}

// Puts chroma and luma back to back in the write buffer if both are whole and carry the same frame
// number. The header sizes decide how much is copied, so extra bytes delivered after a segment are
// left out.
eDatagramResult NetFrameReassembler::Join(DWORD frameNumber) {
  const bool chromaWhole = chromaEnded_ && chromaFrame_ == frameNumber;
  chromaEnded_ = false;
  // Each segment's size comes from its own header and must lie within what its series delivered.
  const std::optional<tNrwHeader> chroma =
      ReadNrwHeader(std::span<const BYTE>(segments_[kChroma]).first(seriesLength_[kChroma]));
  const std::optional<tNrwHeader> luma =
      ReadNrwHeader(std::span<const BYTE>(segments_[kLuma]).first(seriesLength_[kLuma]));
  if (!chromaWhole || !chroma || !luma || chroma->SegmentSize() > seriesLength_[kChroma] ||
      luma->SegmentSize() > seriesLength_[kLuma] ||
      chroma->SegmentSize() + luma->SegmentSize() > kNetFrameBufferSize) {
    ++dropped_;
    return eDatagramResult::FrameDropped;
  }
  const std::size_t chromaSize = static_cast<std::size_t>(chroma->SegmentSize());
  const std::size_t lumaSize = static_cast<std::size_t>(luma->SegmentSize());
  std::vector<BYTE>& frame = frames_[writeFrame_];
  std::memcpy(frame.data(), segments_[kChroma].data(), chromaSize);
  std::memcpy(frame.data() + chromaSize, segments_[kLuma].data(), lumaSize);
  return Complete(chromaSize + lumaSize);
}

// Publishes the write buffer and moves on to the other one. A dropped frame does not come here, so
// its buffer is simply overwritten.
eDatagramResult NetFrameReassembler::Complete(std::size_t length) {
  {
    // Waits while a reader is using the ready frame, which keeps the receive thread from switching
    // to that buffer too early.
    std::lock_guard<std::mutex> lock(readyLock_);
    readyFrame_ = writeFrame_;
    readyLength_ = length;
  }
  writeFrame_ = 1 - writeFrame_;
  ++completed_;
  return eDatagramResult::FrameCompleted;
}

bool NetFrameReassembler::WithReadyFrame(const std::function<void(std::span<BYTE> frame)>& use) {
  std::lock_guard<std::mutex> lock(readyLock_);
  if (readyFrame_ < 0) return false;
  // The lock is held during the call, so the function must not call back into WithReadyFrame or
  // complete a frame. Without a newer frame, the next call gets the same buffer, including changes
  // made in place.
  use(std::span<BYTE>(frames_[readyFrame_]).first(readyLength_));
  return true;
}
