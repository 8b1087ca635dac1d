#pragma once
// The receivers of the network sender: up to five, each with its accepted TCP connection, a UDP socket and
// the address datagrams go to. The server thread fills entries and removes those whose peer left; the
// sending thread goes through the counted ones with ForEach. An entry is counted only once it is complete;
// Remove and Clear change the table only while ForEach is not running.

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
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
  // A counted entry, for the server thread.
  tNetReceiver& At(int index) { return *entries_[static_cast<std::size_t>(index)]; }

  // Completes Next() for the accepted connection: its UDP socket and address; counts it, then sends it the
  // announcement. False (the entry is closed again and not counted) when the UDP socket cannot be made.
  bool Admit(BYTE videoMode);

  // Calls send with every counted receiver, in the order they connected.
  template <typename Send>
  void ForEach(Send&& send) {
    std::lock_guard<std::mutex> lock(lock_);
    const int count = Count();
    for (int i = 0; i < count; ++i) send(*entries_[static_cast<std::size_t>(i)]);
  }

  // Reads what a counted receiver's connection holds (call it when the connection is readable): when its
  // peer closed it, the entry is removed. True when removed.
  bool RemoveIfLeft(int index);

  // Closes a counted entry's sockets and frees it; the later ones move up, keeping their order.
  void Remove(int index);

  // Closes every socket and empties the table.
  void Clear();

 private:
  std::array<std::unique_ptr<tNetReceiver>, kMaxNetReceivers> entries_;
  std::atomic<int> count_{0};
  std::mutex lock_;  // held by ForEach, Remove and Clear
};
