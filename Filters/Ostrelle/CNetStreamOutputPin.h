#pragma once
// The network source's output pin "Out": connects to the sender, runs the receive thread that rebuilds
// frames from the datagrams, and delivers the last complete frame at the stream's frame rate.
//
// Threads and locks: the application's thread calls Connect (Load) and the destructor; the receive thread
// owns the datagram intake while it runs; the streaming thread calls FillBuffer. m_pinLock is held during
// every delivery and while Connect replaces the intake (with the receive thread stopped); the receive
// thread takes no pin lock: it hands a finished frame over under the reassembly's own ready-frame lock, so
// a frame is never rewritten while the streaming thread copies it.

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "Filters/Ostrelle/FieldIdSequencer.h"
#include "Filters/Ostrelle/NetDatagramIntake.h"
#include "Platform/DirectShow/CSource.h"
#include "Platform/Net/Socket.h"

class CNetStreamSourceFilter;

class CNetStreamOutputPin : public CSourceStream {
 public:
  CNetStreamOutputPin(HRESULT* result, CNetStreamSourceFilter* filter);
  ~CNetStreamOutputPin() override;  // ends the receive thread before anything is freed

  // Load's connection: connects to host port 9012, reads the announcement (waiting at most 5 seconds for
  // it), opens the data port 9013, fixes the output type and starts the receive thread. Each failure is
  // shown in a message box. A second call ends the first connection and its receive thread first.
  HRESULT Connect(const std::string& host);

  HRESULT GetMediaType(CMediaType* type) override;
  using CSourceStream::GetMediaType;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT FillBuffer(IMediaSample* sample) override;

  int PacketSize() const { return m_packetSize; }
  void SetPacketSize(int size) { m_packetSize = size; }
  BYTE VideoMode() const { return m_videoMode; }
  DWORD FramesDelivered() const { return m_framesDelivered; }
  DWORD BytesDelivered() const { return m_bytesDelivered; }
  DWORD DatagramsReceived() const { return m_datagramsReceived; }
  bool ReceiveThreadRunning() const { return m_receiver.joinable() && !m_threadEnded; }

 private:
  void ReceiveLoop();
  void StopReceiving();  // quit, cancel the blocking receive, wait for the thread; closes both sockets
  void PaceDelivery();

  CNetStreamSourceFilter* m_pOwner;
  CCritSec m_pinLock;

  std::atomic<int> m_packetSize;
  std::atomic<BYTE> m_videoMode{0};
  LONGLONG m_frameCounter = 0;
  LONGLONG m_counterFrequency = 0;
  LONGLONG m_lastDelivery = 0;
  LONGLONG m_pacingInterval = 0;
  REFERENCE_TIME m_avgTimePerFrame = 0;
  DWORD m_lastResync = 0;
  FieldIdSequencer m_fieldIds;

  CSocket m_tcp;
  CSocket m_udp;
  std::unique_ptr<NetDatagramIntake> m_intake;  // replaced only while no receive thread runs
  std::thread m_receiver;
  std::atomic<bool> m_quit{false};
  std::atomic<bool> m_threadEnded{true};

  std::atomic<DWORD> m_framesDelivered{0};
  std::atomic<DWORD> m_bytesDelivered{0};
  std::atomic<DWORD> m_datagramsReceived{0};
};
