#pragma once
// The receivers of the network sender: up to five, each with its accepted TCP connection, a UDP socket and
// the address datagrams go to. The server thread fills entries; the sending thread reads the first Count()
// of them. An entry is counted only once it is complete; Clear runs only while nothing is sent.

#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "Filters/Common/NetProtocol.h"
#include "Platform/Net/Socket.h"

struct tNetReceiver {
  CSocket connection;
  CSocket datagrams;
  SOCKADDR_IN address{};  // the peer's IPv4 address, port 9013
  std::string addressText;
};

class NetReceiverTable {
 public:
  NetReceiverTable();

  int Count() const { return count_.load(std::memory_order_acquire); }
  bool Full() const { return Count() >= kMaxNetReceivers; }
  // The entry that the next accepted connection goes into; only while not Full().
  tNetReceiver& Next() { return *entries_[static_cast<std::size_t>(Count())]; }
  tNetReceiver& At(int index) { return *entries_[static_cast<std::size_t>(index)]; }

  // Completes Next() for the accepted connection: its UDP socket and address; counts it, then sends it the
  // announcement. False (the entry is closed again and not counted) when the UDP socket cannot be made.
  bool Admit(BYTE videoMode);

  // Closes every socket and empties the table.
  void Clear();

 private:
  std::array<std::unique_ptr<tNetReceiver>, kMaxNetReceivers> entries_;
  std::atomic<int> count_{0};
};
