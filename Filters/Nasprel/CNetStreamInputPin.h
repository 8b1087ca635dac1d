#pragma once
// The network sender's input pin "Input": counts every sample and sends it as datagrams to every receiver,
// and runs the server thread that accepts receivers while the graph runs.
//
// Threads and locks: the upstream streaming thread calls Receive under the receive lock; the server thread
// fills the receiver table and frees the entries of receivers that closed their connection (under the
// table's own lock, which every datagram's sending holds); Run and Stop come from the application's thread
// under the filter lock. Stop ends the server thread (cancelling its accept) and then empties the table
// under the receive lock, so no socket is closed while a sample is being sent.

#include <atomic>
#include <memory>
#include <thread>

#include "Filters/Common/NetPacketiser.h"
#include "Filters/Nasprel/NetReceiverTable.h"
#include "Platform/DirectShow/CRenderedInputPin.h"

class CNetStreamInputPin : public CRenderedInputPin {
 public:
  CNetStreamInputPin(CBaseFilter* filter, CCritSec* filterLock, CCritSec* receiveLock, HRESULT* result);
  ~CNetStreamInputPin() override;

  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override;
  HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
  HRESULT ReceiveCanBlock() override { return S_FALSE; }

  // Starts the server thread unless one runs (a Run after a Pause).
  void StartServer();
  // Ends sending and the server thread, then closes every socket. Returns at once when never started.
  void StopServer();

  int PacketSize() const { return m_packetSize; }
  void SetPacketSize(int size) { m_packetSize = size; }
  BYTE VideoMode() const { return m_videoMode; }
  DWORD SamplesCounted() const { return m_samples; }
  DWORD BytesCounted() const { return m_bytes; }
  int ReceiverCount() const { return m_receivers.Count(); }

 private:
  void ServerLoop();
  // Waits a little for a connection to accept or a receiver's connection to close; frees the entry of
  // every receiver that left. True when a connection is waiting.
  bool WaitForConnection();
  void SendDatagram(std::span<const BYTE> datagram);

  CCritSec* m_pReceiveLock;
  std::atomic<DWORD> m_samples{0};
  std::atomic<DWORD> m_bytes{0};
  std::atomic<int> m_packetSize{kDefaultSenderPacketSize};
  std::atomic<BYTE> m_videoMode{0};

  std::unique_ptr<NetPacketiser> m_packetiser;  // under the receive lock
  CSocket m_listen;
  NetReceiverTable m_receivers;
  std::atomic<bool> m_sending{false};
  std::atomic<bool> m_quit{false};
  std::atomic<bool> m_serverEnded{true};
  std::thread m_server;
  int m_serverExitCode = 0;
};
