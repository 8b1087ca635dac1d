#include "Filters/Nasprel/CNetStreamInputPin.h"

#include <array>
#include <cstring>

#include "Include/PictureKinds.h"
#include "Platform/Files/Clock.h"
#include "Platform/Formats/FormatGuids.h"
#include "Platform/Formats/VideoFormats.h"

namespace {

// Performance-counter counts to wait after every datagram to every receiver.
constexpr LONGLONG kDatagramPacing = 500;

// The server thread looks for a quit from Stop at least this often while it watches its sockets.
constexpr int kServerWatchMs = 50;

LONGLONG Counter() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

}  // namespace

CNetStreamInputPin::CNetStreamInputPin(CBaseFilter* filter, CCritSec* filterLock, CCritSec* receiveLock,
                                       HRESULT* result)
    : CRenderedInputPin("Net stream input", filter, filterLock, result, u"Input"),
      m_pReceiveLock(receiveLock) {}

CNetStreamInputPin::~CNetStreamInputPin() {
  StopServer();
}

HRESULT CNetStreamInputPin::CheckMediaType(const CMediaType* type) {
  // Every type is accepted; a VIDEOINFOHEADER2's height names the video mode that receivers are told.
  if (type != nullptr && *type->FormatType() == FORMAT_VideoInfo2 && type->Format() != nullptr &&
      type->FormatLength() >= sizeof(VIDEOINFOHEADER2)) {
    VIDEOINFOHEADER2 header;
    std::memcpy(&header, type->Format(), sizeof header);
    if (const tPictureKind* kind = PictureKindOfHeight(header.bmiHeader.biHeight))
      m_videoMode = kind->chip0Mode;
  }
  return S_OK;
}

HRESULT CNetStreamInputPin::Receive(IMediaSample* sample) {
  CAutoLock lock(m_pReceiveLock);
  if (sample == nullptr) return E_POINTER;
  const LONG length = sample->GetActualDataLength();
  ++m_samples;
  m_bytes += static_cast<DWORD>(length > 0 ? length : 0);
  BYTE* data = nullptr;
  const HRESULT hr = sample->GetPointer(&data);
  if (FAILED(hr)) return hr;
  if (length <= 0) return hr;
  const int packetSize = m_packetSize;
  if (!m_packetiser || m_packetiser->PacketSize() != packetSize)
    m_packetiser = std::make_unique<NetPacketiser>(packetSize);
  // A sample whose header word counts run past its end is not sent (Packetise refuses it).
  m_packetiser->Packetise(std::span<const BYTE>(data, static_cast<std::size_t>(length)),
                          [this](std::span<const BYTE> datagram) { SendDatagram(datagram); });
  return hr;
}

void CNetStreamInputPin::SendDatagram(std::span<const BYTE> datagram) {
  if (!m_sending) return;
  m_receivers.ForEach([&](tNetReceiver& receiver) {
    // A failed send is ignored; a receiver that went away loses its entry once its connection is closed.
    receiver.datagrams.SendTo(datagram.data(), static_cast<int>(datagram.size()),
                              reinterpret_cast<const SOCKADDR*>(&receiver.address), sizeof receiver.address);
    const LONGLONG start = Counter();
    while (Counter() - start < kDatagramPacing) {
    }
  });
}

HRESULT CNetStreamInputPin::EndOfStream() {
  CAutoLock lock(m_pReceiveLock);
  return CRenderedInputPin::EndOfStream();
}

HRESULT CNetStreamInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  CBasePin::NewSegment(start, stop, rate);
  return S_OK;
}

void CNetStreamInputPin::StartServer() {
  if (m_server.joinable()) return;
  AfxSocketInit();
  m_quit = false;
  m_serverEnded = false;
  // The listening socket is made here, before the thread starts, so that a Stop straight after Run always
  // finds it to cancel.
  if (!m_listen.Create(kNetControlPort, SOCK_STREAM) || !m_listen.Listen(kNetListenBacklog)) {
    m_serverExitCode = CAsyncSocket::GetLastError();
    m_listen.Close();
    m_serverEnded = true;
    return;
  }
  m_server = std::thread(&CNetStreamInputPin::ServerLoop, this);
}

void CNetStreamInputPin::ServerLoop() {
  AfxSocketInit();
  CSocket refused;
  while (!m_quit) {
    if (!WaitForConnection()) continue;
    // With five receivers a further connection is taken and closed at once: it gets no announcement.
    const bool full = m_receivers.Full();
    CAsyncSocket& target = full ? static_cast<CAsyncSocket&>(refused) : m_receivers.Next().connection;
    if (!m_listen.Accept(target)) {
      const int error = CAsyncSocket::GetLastError();
      m_serverExitCode = error == WSAEINTR ? 0 : error;
      break;
    }
    if (full) {
      refused.Close();
      continue;
    }
    // Sending is on before the receiver reads its announcement, so that every sample after it reaches the
    // receiver; with no receiver counted nothing goes out.
    m_sending = true;
    m_receivers.Admit(m_videoMode);
  }
  m_serverEnded = true;
}

bool CNetStreamInputPin::WaitForConnection() {
  std::array<WSAPOLLFD, 1 + kMaxNetReceivers> sockets{};
  const int count = m_receivers.Count();
  sockets[0] = {m_listen.m_hSocket, POLLRDNORM, 0};
  for (int i = 0; i < count; ++i)
    sockets[1 + static_cast<std::size_t>(i)] = {m_receivers.At(i).connection.m_hSocket, POLLRDNORM, 0};
  // Accept waits, and reports what failed, when the sockets cannot be watched.
  if (WSAPoll(sockets.data(), static_cast<ULONG>(1 + count), kServerWatchMs) == SOCKET_ERROR) return true;
  // From the last, so that a removal does not move an entry that is still to be looked at.
  for (int i = count - 1; i >= 0; --i) {
    if (sockets[1 + static_cast<std::size_t>(i)].revents != 0) m_receivers.RemoveIfLeft(i);
  }
  return sockets[0].revents != 0;
}

void CNetStreamInputPin::StopServer() {
  m_sending = false;
  m_quit = true;
  m_listen.CancelBlockingCall();
  if (m_server.joinable()) m_server.join();
  m_sending = false;
  m_listen.Close();
  CAutoLock lock(m_pReceiveLock);
  m_receivers.Clear();
}
