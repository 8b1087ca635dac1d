#pragma once
// Rebuilds frames from the datagrams of one stream into two alternating frame buffers (and, for the
// two-segment modes, a chroma and a luma segment buffer). The receive thread calls Accept; the streaming
// thread reads the ready frame through WithReadyFrame. Datagrams are placed by their index alone.

#include <bitset>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "Filters/Common/NetProtocol.h"

enum class eDatagramResult {
  Ignored,         // not for reassembly: marker not 1, index above 303, or no frame begun yet
  Refused,         // malformed: it would place data outside its buffer; nothing written
  Placed,          // its payload is in place; the frame is not complete yet
  FrameCompleted,  // it completed a whole frame, which is now the ready frame
  FrameDropped,    // it ended a frame that lost datagrams (or whose segments do not fit); not delivered
};

class NetFrameReassembler {
 public:
  // With a packet size outside IsValidPacketSize every datagram is refused. The video mode is the
  // announced one; modes 2, 3, 5 and 6 carry two segments per frame.
  NetFrameReassembler(int packetSize, BYTE videoMode);

  eDatagramResult Accept(std::span<const BYTE> datagram);

  // Calls the function with the ready frame (which it may change in place) while no new frame can take its
  // buffer; false, without a call, when no frame has completed yet.
  bool WithReadyFrame(const std::function<void(std::span<BYTE> frame)>& use);

  // Bookkeeping of the receive thread (read it on that thread).
  std::uint64_t LostPackets() const { return lost_; }
  std::uint64_t FramesCompleted() const { return completed_; }
  std::uint64_t FramesDropped() const { return dropped_; }

 private:
  // Which datagrams of one series arrived, for the frame number they carried.
  struct SeriesTrack {
    std::bitset<kMaxNetPacketIndex + 1> received;
    DWORD frame = 0;
    bool any = false;
    void Reset() { received.reset(), any = false; }
    void Mark(DWORD frameNumber, WORD index);
    bool WholeUpTo(DWORD frameNumber, WORD lastIndex) const;
  };

  enum Series { kChroma = 0, kLuma = 1, kWhole = 0 };

  eDatagramResult Place(std::span<const BYTE> datagram, const tNetPacketHeader& header, int series);
  eDatagramResult Join(DWORD frameNumber);
  eDatagramResult Complete(std::size_t length);
  std::vector<BYTE>& BufferOf(int series);
  std::size_t CapacityOf() const { return twoSegment_ ? kNetSegmentBufferSize : kNetFrameBufferSize; }

  std::size_t payloadSize_;
  bool twoSegment_;

  bool haveFrame_ = false;
  DWORD currentFrame_ = 0;
  int lastIndex_ = 0;
  int highestIndex_ = 0;
  std::uint64_t lost_ = 0;
  std::uint64_t completed_ = 0;
  std::uint64_t dropped_ = 0;

  SeriesTrack track_[2];
  bool chromaEnded_ = false;  // a whole chroma series of frame chromaFrame_ waits for its luma series
  DWORD chromaFrame_ = 0;
  std::size_t seriesLength_[2] = {0, 0};

  std::vector<BYTE> frames_[2];
  std::vector<BYTE> segments_[2];
  int writeFrame_ = 0;

  std::mutex readyLock_;
  int readyFrame_ = -1;  // guarded by readyLock_
  std::size_t readyLength_ = 0;
};
