#pragma once
// Rebuilds frames from the datagrams of one stream. Datagrams are placed by their index alone and may come
// in any order: a series (a whole frame, or a frame's chroma or luma segment) is complete once every index
// up to the one marked last has come, whichever came first. The receive thread calls Accept; the streaming
// thread reads the ready frame through WithReadyFrame.
//
// Series are told apart by their frame number and, since both fields of a frame may carry the same number,
// by an index that comes a second time with other bytes: that starts the next series of the number. Two
// series per kind can be gathered at once, so that a datagram overtaken by the next series still finds its
// own. A series that completes gives up every older one of its kind, so no frame is handed over after a
// newer one.

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "Filters/Common/NetProtocol.h"

enum class eDatagramResult {
  Ignored,         // not for reassembly: marker not 1, index above 303, or a repeat of a datagram placed
  Refused,         // malformed: it would place data outside its buffer; nothing written
  Placed,          // its payload is in place; its frame is not complete yet
  FrameCompleted,  // it completed a whole frame, which is now the ready frame
  FrameDropped,    // it made a frame be given up (lost datagrams, or segments that do not fit); not delivered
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
  // One series being gathered in its own buffer.
  struct Assembly {
    std::vector<BYTE> buffer;
    std::bitset<kMaxNetPacketIndex + 1> received;
    DWORD frame = 0;
    int highestIndex = -1;
    int lastIndex = -1;        // the index marked last, once it came
    std::size_t length = 0;    // the series' bytes, once the last datagram came
    std::uint64_t opened = 0;  // order of opening; 0 while free
    bool whole = false;        // every datagram came (a segment waiting for its partner)

    bool Gathering() const { return opened != 0 && !whole; }
    bool Takes(WORD index, bool last) const;
    void Free();
  };
  static constexpr int kAssembliesPerSeries = 2;
  using SeriesAssemblies = std::array<Assembly, kAssembliesPerSeries>;
  enum Series { kChroma = 0, kLuma = 1, kWhole = 0 };

  // The series the datagram continues, a new one for it, or null for a repeat of a datagram placed.
  Assembly* AssemblyFor(int series, DWORD frame, WORD index, bool last, std::span<const BYTE> payload);
  Assembly& Open(int series, DWORD frame);
  eDatagramResult SeriesCompleted(int series, Assembly& assembly);
  eDatagramResult Join(Assembly& chroma, Assembly& luma);
  eDatagramResult Publish(std::vector<BYTE>& frame, std::size_t length);
  // Gives up the series of this kind opened before `opened`.
  void GiveUpOlder(int series, std::uint64_t opened);
  void GiveUp(Assembly& assembly);
  std::size_t CapacityOf() const { return twoSegment_ ? kNetSegmentBufferSize : kNetFrameBufferSize; }

  std::size_t payloadSize_;
  bool twoSegment_;

  SeriesAssemblies assemblies_[2];
  std::uint64_t openings_ = 0;
  std::vector<BYTE> joined_;  // two-segment modes: the frame being joined

  std::uint64_t lost_ = 0;
  std::uint64_t completed_ = 0;
  std::uint64_t dropped_ = 0;

  std::mutex readyLock_;
  std::vector<BYTE> ready_;  // guarded by readyLock_, as are the two below
  std::size_t readyLength_ = 0;
  bool haveReady_ = false;
};
