#pragma once
// Cuts a compressed sample into datagrams: one series per segment, every datagram the full packet size.

#include <functional>
#include <span>
#include <vector>

#include "Filters/Common/NetProtocol.h"

class NetPacketiser {
 public:
  using DatagramSink = std::function<void(std::span<const BYTE> datagram)>;

  // A packet size outside IsValidPacketSize makes every sample refused.
  explicit NetPacketiser(int packetSize);

  bool IsValid() const { return !packet_.empty(); }
  int PacketSize() const { return static_cast<int>(packet_.size()); }
  std::size_t PayloadSize() const { return packet_.empty() ? 0 : packet_.size() - kNetPacketHeaderSize; }

  // Hands every datagram of the sample to the sink, in order. A sample of 0 bytes sends nothing. Refused
  // (false, nothing sent): an invalid packet size, a sample shorter than its NRW Header, or a two-segment
  // sample whose segments run past its end. The bytes after the valid payload of a series' last datagram
  // are whatever the packet buffer held before.
  bool Packetise(std::span<const BYTE> sample, const DatagramSink& sink);

 private:
  void SendSeries(std::span<const BYTE> series, BYTE videoMode, const DatagramSink& sink);

  std::vector<BYTE> packet_;
};
