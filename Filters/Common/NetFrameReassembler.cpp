/*
 * Accept validates a datagram, has AssemblyFor choose the buffer it belongs to, copies the payload
 * there and tests whether the series is full. A full one-segment series goes straight to Publish,
 * while a chroma or luma series waits until SeriesCompleted finds its partner and Join puts the
 * two together. Only the ready buffer, its length and its flag are shared between threads and
 * guarded by the lock; assemblies and counters belong to the thread that calls Accept.
 */
#include "Filters/Common/NetFrameReassembler.h"

#include <algorithm>
#include <cstring>

#include "Filters/Common/NrwHeader.h"
#include "Include/VideoMode.h"

bool NetFrameReassembler::Assembly::Takes(WORD index, bool last) const {
  if (received.test(index)) return false;
  // Nothing of a series lies beyond its last datagram.
  if (lastIndex >= 0 && index > lastIndex) return false;
  // A last datagram must lie above everything placed: once index 6 is in, one marked last at index
  // 4 belongs to another series.
  return !last || index > highestIndex;
}

// The buffer keeps its size and old bytes for the next use. The bits must be cleared here, because
// Open resets only the other fields.
void NetFrameReassembler::Assembly::Free() {
  opened = 0;
  whole = false;
  received.reset();
}

// An invalid packet size leaves payloadSize_ at 0, which Accept tests first. In one-segment modes
// only the first pair of assemblies gets buffers, each as large as ready_, so swapping keeps every
// buffer at full capacity.
NetFrameReassembler::NetFrameReassembler(int packetSize, BYTE videoMode)
    : payloadSize_(IsValidPacketSize(packetSize) ? static_cast<std::size_t>(packetSize) - kNetPacketHeaderSize
                                                 : 0),
      twoSegment_(IsTwoSegmentVideoMode(videoMode)) {
  for (int series = 0; series < (twoSegment_ ? 2 : 1); ++series) {
    for (Assembly& assembly : assemblies_[series]) assembly.buffer.assign(CapacityOf(), 0);
  }
  // One-segment frames are handed over by swapping an assembly's buffer with the ready one, two-segment
  // frames by swapping the joined frame with it.
  ready_.assign(kNetFrameBufferSize, 0);
  if (twoSegment_) joined_.assign(kNetFrameBufferSize, 0);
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
  const bool last = header.IsLast();
  const std::size_t bytes = last ? header.ValidBytes() : payloadSize_;
  // With packet size 1000 the payload is 988, so index 3 starts at 2964; if it is the last with
  // 500 valid bytes, the series is 3464 long.
  const std::size_t offset = index * payloadSize_;
  if (bytes > payloadSize_ || offset + bytes > CapacityOf() ||
      datagram.size() < kNetPacketHeaderSize + bytes) {
    return eDatagramResult::Refused;
  }

  const int series = twoSegment_ ? (IsChromaVideoMode(header.videoMode) ? kChroma : kLuma) : kWhole;
  const std::span<const BYTE> payload = datagram.subspan(kNetPacketHeaderSize, bytes);
  // Opening a series may push out an older one. The count is kept so that the final return can
  // report that drop, although this datagram itself was placed.
  const std::uint64_t droppedBefore = dropped_;
  Assembly* assembly = AssemblyFor(series, header.FrameNumber(), index, last, payload);
  if (assembly == nullptr) return eDatagramResult::Ignored;

  std::memcpy(assembly->buffer.data() + offset, payload.data(), bytes);
  assembly->received.set(index);
  assembly->highestIndex = std::max<int>(assembly->highestIndex, index);
  if (last) {
    assembly->lastIndex = index;
    assembly->length = offset + bytes;
  }
  // Bits are distinct and Takes admits none above lastIndex, so an equal count means no holes:
  // last index 4 needs 5 bits.
  if (assembly->lastIndex >= 0 &&
      assembly->received.count() == static_cast<std::size_t>(assembly->lastIndex) + 1) {
    const eDatagramResult result = SeriesCompleted(series, *assembly);
    if (result != eDatagramResult::Placed) return result;
  }
  return dropped_ != droppedBefore ? eDatagramResult::FrameDropped : eDatagramResult::Placed;
}

// Repeats are looked for in whole segments still waiting for a partner too, otherwise a late
// duplicate would open a false new series. New data goes only to the newest gathering series of
// the number; if that one cannot take it, another is opened.
NetFrameReassembler::Assembly* NetFrameReassembler::AssemblyFor(int series, DWORD frame, WORD index,
                                                                bool last, std::span<const BYTE> payload) {
  Assembly* newest = nullptr;
  for (Assembly& assembly : assemblies_[series]) {
    if (assembly.opened == 0 || assembly.frame != frame) continue;
    if (assembly.received.test(index) &&
        std::equal(payload.begin(), payload.end(), assembly.buffer.begin() + index * payloadSize_))
      return nullptr;
    if (assembly.Gathering() && (newest == nullptr || assembly.opened > newest->opened)) newest = &assembly;
  }
  if (newest != nullptr && newest->Takes(index, last)) return newest;
  return &Open(series, frame);
}

// Takes a free slot, or else evicts the series opened first, even a whole segment waiting for its
// partner. Openings count from 1, since 0 marks a free slot.
NetFrameReassembler::Assembly& NetFrameReassembler::Open(int series, DWORD frame) {
  SeriesAssemblies& all = assemblies_[series];
  Assembly* chosen = &all[0];
  for (Assembly& assembly : all) {
    if (assembly.opened == 0) {
      chosen = &assembly;
      break;
    }
    if (assembly.opened < chosen->opened) chosen = &assembly;
  }
  if (chosen->opened != 0) GiveUp(*chosen);
  chosen->opened = ++openings_;
  chosen->frame = frame;
  chosen->highestIndex = -1;
  chosen->lastIndex = -1;
  chosen->length = 0;
  return *chosen;
}

eDatagramResult NetFrameReassembler::SeriesCompleted(int series, Assembly& assembly) {
  if (!twoSegment_) {
    // This must precede Free, which zeroes the opening number that the comparison needs.
    GiveUpOlder(kWhole, assembly.opened);
    const eDatagramResult result = Publish(assembly.buffer, assembly.length);
    assembly.Free();
    return result;
  }
  assembly.whole = true;
  Assembly* partner = nullptr;
  // If both slots of the other kind hold whole segments of this frame number, the one opened later
  // is taken.
  for (Assembly& other : assemblies_[1 - series]) {
    if (other.opened != 0 && other.whole && other.frame == assembly.frame &&
        (partner == nullptr || other.opened > partner->opened))
      partner = &other;
  }
  if (partner == nullptr) return eDatagramResult::Placed;
  return series == kChroma ? Join(assembly, *partner) : Join(*partner, assembly);
}

eDatagramResult NetFrameReassembler::Join(Assembly& chroma, Assembly& luma) {
  GiveUpOlder(kChroma, chroma.opened);
  GiveUpOlder(kLuma, luma.opened);
  // Each segment's size comes from its own header and must lie within what its series delivered.
  const std::optional<tNrwHeader> chromaHeader =
      ReadNrwHeader(std::span<const BYTE>(chroma.buffer).first(chroma.length));
  const std::optional<tNrwHeader> lumaHeader =
      ReadNrwHeader(std::span<const BYTE>(luma.buffer).first(luma.length));
  // A header counting 100 words claims 416 bytes; a series of 500 bytes passes and its 84 surplus
  // bytes are left out of the joined frame.
  const bool fits = chromaHeader && lumaHeader && chromaHeader->SegmentSize() <= chroma.length &&
                    lumaHeader->SegmentSize() <= luma.length &&
                    chromaHeader->SegmentSize() + lumaHeader->SegmentSize() <= kNetFrameBufferSize;
  if (!fits) {
    chroma.Free();
    luma.Free();
    ++dropped_;
    return eDatagramResult::FrameDropped;
  }
  const auto chromaSize = static_cast<std::size_t>(chromaHeader->SegmentSize());
  const auto lumaSize = static_cast<std::size_t>(lumaHeader->SegmentSize());
  std::memcpy(joined_.data(), chroma.buffer.data(), chromaSize);
  std::memcpy(joined_.data() + chromaSize, luma.buffer.data(), lumaSize);
  chroma.Free();
  luma.Free();
  return Publish(joined_, chromaSize + lumaSize);
}

// Swapping avoids a copy under the lock and leaves the caller's vector holding the previous ready
// buffer. A ready frame nobody has read is replaced without counting as dropped.
eDatagramResult NetFrameReassembler::Publish(std::vector<BYTE>& frame, std::size_t length) {
  {
    std::lock_guard<std::mutex> lock(readyLock_);
    ready_.swap(frame);
    readyLength_ = length;
    haveReady_ = true;
  }
  ++completed_;
  return eDatagramResult::FrameCompleted;
}

void NetFrameReassembler::GiveUpOlder(int series, std::uint64_t opened) {
  for (Assembly& assembly : assemblies_[series]) {
    if (assembly.opened != 0 && assembly.opened < opened) GiveUp(assembly);
  }
}

// If indexes up to 6 are known, five came and none was marked last, 8 are expected and 3 count as
// lost. A whole segment without a partner adds a drop but no lost datagrams.
void NetFrameReassembler::GiveUp(Assembly& assembly) {
  if (!assembly.whole) {
    const std::size_t got = assembly.received.count();
    // Without its last datagram a series lacks at least that one besides its holes.
    const std::size_t expected = assembly.lastIndex >= 0
                                     ? static_cast<std::size_t>(assembly.lastIndex) + 1
                                     : static_cast<std::size_t>(assembly.highestIndex) + 2;
    lost_ += expected - got;
  }
  ++dropped_;
  assembly.Free();
}

// The lock is held while the function runs, so it must not call WithReadyFrame again, and a frame
// completing meanwhile waits in Publish. The ready flag is never cleared: until a newer frame
// arrives, each call gets the same one, including changes made by earlier calls.
bool NetFrameReassembler::WithReadyFrame(const std::function<void(std::span<BYTE> frame)>& use) {
  std::lock_guard<std::mutex> lock(readyLock_);
  if (!haveReady_) return false;
  use(std::span<BYTE>(ready_).first(readyLength_));
  return true;
}
