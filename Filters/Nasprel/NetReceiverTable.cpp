#include "Filters/Nasprel/NetReceiverTable.h"

#include <algorithm>

namespace {

// A read on a receiver's connection waits at most this long.
constexpr int kDepartureReadTimeoutMs = 100;

void CloseReceiver(tNetReceiver& receiver) {
  receiver.connection.Close();
  receiver.datagrams.Close();
  receiver.addressText.clear();
}

}  // namespace

NetReceiverTable::NetReceiverTable() {
  for (auto& entry : entries_) entry = std::make_unique<tNetReceiver>();
}

bool NetReceiverTable::Admit(BYTE videoMode) {
  tNetReceiver& entry = Next();
  if (!entry.datagrams.Create(0, SOCK_DGRAM)) {
    entry.connection.Close();
    return false;
  }
  const BOOL dontLinger = TRUE;
  entry.datagrams.SetSockOpt(SO_DONTLINGER, &dontLinger, sizeof dontLinger);
  const int sendBuffer = kNetSendBufferSize;
  entry.datagrams.SetSockOpt(SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
  int length = sizeof entry.address;
  entry.address = {};
  entry.connection.GetPeerName(reinterpret_cast<SOCKADDR*>(&entry.address), &length);
  entry.address.sin_family = AF_INET;
  entry.address.sin_port = htons(kNetDataPort);
  entry.addressText = ztc::net::AddressText(entry.address.sin_addr);
  // A receiver sends nothing on its connection; reading there only tells that the peer left. The time-out
  // keeps such a read from hanging the server thread.
  const int readTimeoutMs = kDepartureReadTimeoutMs;
  entry.connection.SetSockOpt(SO_RCVTIMEO, &readTimeoutMs, sizeof readTimeoutMs);
  // Counted before it is told the video mode: once a receiver has its announcement, every sample that
  // follows reaches it.
  {
    std::lock_guard<std::mutex> lock(lock_);
    count_.fetch_add(1, std::memory_order_release);
  }
  const tFormatAnnouncement announcement = MakeFormatAnnouncement(videoMode);
  entry.connection.Send(&announcement, sizeof announcement);
  return true;
}

bool NetReceiverTable::RemoveIfLeft(int index) {
  if (index < 0 || index >= Count()) return false;
  char scratch[256];
  const int n = At(index).connection.Receive(scratch, sizeof scratch);
  // Bytes a receiver should not send are dropped; a close, a reset or any error but the time-out means
  // the receiver is gone.
  if (n > 0 || (n < 0 && CAsyncSocket::GetLastError() == WSAETIMEDOUT)) return false;
  Remove(index);
  return true;
}

void NetReceiverTable::Remove(int index) {
  std::lock_guard<std::mutex> lock(lock_);
  const int count = Count();
  if (index < 0 || index >= count) return;
  CloseReceiver(*entries_[static_cast<std::size_t>(index)]);
  std::rotate(entries_.begin() + index, entries_.begin() + index + 1, entries_.begin() + count);
  count_.store(count - 1, std::memory_order_release);
}

void NetReceiverTable::Clear() {
  std::lock_guard<std::mutex> lock(lock_);
  for (auto& entry : entries_) CloseReceiver(*entry);
  count_.store(0, std::memory_order_release);
}
