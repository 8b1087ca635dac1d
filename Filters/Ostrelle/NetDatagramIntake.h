#pragma once
// Every datagram that the receive thread takes from the UDP socket passes here: it is counted, checked and
// only then handed to the frame reassembly. Datagrams from any host but the connected sender, empty ones and
// ones longer than the packet size are dropped; reassembly refuses any whose payload would not fit its
// buffer or whose byte count exceeds what it carries.

#include <cstdint>
#include <memory>
#include <span>

#include "Filters/Common/NetFrameReassembler.h"

enum class eIntakeResult {
  NotFromSender,  // another source address
  WrongSize,      // empty, or longer than the packet size
  Reassembled,    // handed to reassembly; see LastReassembly()
};

class NetDatagramIntake {
 public:
  // senderAddress: the IPv4 address (network order) that the TCP connection reached.
  NetDatagramIntake(int packetSize, BYTE videoMode, std::uint32_t senderAddress);

  // One received datagram and the IPv4 address (network order) it came from.
  eIntakeResult Accept(std::span<const BYTE> datagram, std::uint32_t fromAddress);

  eDatagramResult LastReassembly() const { return last_; }
  NetFrameReassembler& Frames() { return frames_; }
  int PacketSize() const { return packetSize_; }

  // Bookkeeping of the receive thread.
  std::uint32_t DatagramsReceived() const { return received_; }
  std::uint64_t DatagramsDropped() const { return dropped_; }

 private:
  int packetSize_;
  std::uint32_t senderAddress_;
  NetFrameReassembler frames_;
  eDatagramResult last_ = eDatagramResult::Ignored;
  std::uint32_t received_ = 0;
  std::uint64_t dropped_ = 0;
};
