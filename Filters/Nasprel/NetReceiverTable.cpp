/*
 * Fills preallocated entries one after another and makes each visible by raising the count. The
 * release increment pairs with the acquire load in Count(), so a sending thread that sees the new
 * count also sees the finished sockets and address.
 */
#include "Filters/Nasprel/NetReceiverTable.h"

NetReceiverTable::NetReceiverTable() {
  for (auto& entry : entries_) entry = std::make_unique<tNetReceiver>();
}

bool NetReceiverTable::Admit(BYTE videoMode) {
  tNetReceiver& entry = Next();
  if (!entry.datagrams.Create(0, SOCK_DGRAM)) {
    // The count is unchanged, so the next accepted connection reuses this entry.
    entry.connection.Close();
    return false;
  }
  const BOOL dontLinger = TRUE;
  entry.datagrams.SetSockOpt(SO_DONTLINGER, &dontLinger, sizeof dontLinger);
  const int sendBuffer = kNetSendBufferSize;
  entry.datagrams.SetSockOpt(SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
  int length = sizeof entry.address;
  entry.address = {};
  // Fills in the peer's address together with its TCP port, so the datagram port must be set
  // afterwards.
  entry.connection.GetPeerName(reinterpret_cast<SOCKADDR*>(&entry.address), &length);
  entry.address.sin_family = AF_INET;
  entry.address.sin_port = htons(kNetDataPort);
  entry.addressText = ztc::net::AddressText(entry.address.sin_addr);
  // Counted before it is told the video mode: once a receiver has its announcement, every sample that
  // follows reaches it.
  count_.fetch_add(1, std::memory_order_release);
  const tFormatAnnouncement announcement = MakeFormatAnnouncement(videoMode);
  entry.connection.Send(&announcement, sizeof announcement);
  return true;
}

void NetReceiverTable::Clear() {
  for (auto& entry : entries_) {
    entry->connection.Close();
    entry->datagrams.Close();
    entry->addressText.clear();
  }
  count_.store(0, std::memory_order_release);
}
