/*
 * Receives a network stream and hands it to the filter graph one sample at a time. Connect builds
 * things up in a fixed order: control socket, announcement with the video mode, data socket,
 * output type and pacing, then the intake and its thread. ReceiveLoop feeds datagrams to m_intake,
 * and FillBuffer copies out the frame that is ready there, so frames pass between the two threads
 * through the intake. StopReceiving must have joined the thread before m_intake is replaced or
 * destroyed. With no frame ready, an empty sample goes out at the same pace.
 */
#include "Filters/Ostrelle/CNetStreamOutputPin.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "Filters/Common/FilterMessageBox.h"
#include "Filters/Common/NetProtocol.h"
#include "Filters/Common/StreamFilterIds.h"
#include "Filters/Common/StreamFilterInterfaces.h"
#include "Filters/Common/StreamFilterSetup.h"
#include "Filters/Ostrelle/CNetStreamSourceFilter.h"
#include "Filters/Ostrelle/NetSourceFormat.h"
#include "Filters/Ostrelle/OstrelleTexts.h"
#include "Include/MediaSubtypes.h"
#include "Platform/Files/Clock.h"
#include "Platform/Formats/VideoFormats.h"

namespace {

// Serves both as the sample size in the output type and as the smallest buffer DecideBufferSize
// accepts.
constexpr LONG kSampleSize = static_cast<LONG>(kNetFrameBufferSize);
constexpr LONG kDefaultBufferCount = 8;
constexpr DWORD kResyncIntervalMs = 500;

void ShowError(std::u16string_view text) {
  OutputDebugText(text);
  FilterMessageBox(text, kOstrelleErrorCaption, MB_OK | MB_ICONERROR);
}

// Maps each byte to one UTF-16 unit; the cast through unsigned char keeps bytes above 0x7F from
// being sign-extended.
std::u16string Widen(const char* text) {
  std::u16string wide;
  for (const char* p = text; *p; ++p) wide += static_cast<char16_t>(static_cast<unsigned char>(*p));
  return wide;
}

LONGLONG Counter() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

// How long Load waits for the sender's stream format announcement.
constexpr int kAnnouncementTimeoutSeconds = 5;

// Text beyond 159 characters is cut off by snprintf, not written past the buffer.
template <typename... Args>
std::u16string Formatted(const char* format, Args... args) {
  char text[160];
  std::snprintf(text, sizeof text, format, args...);
  return Widen(text);
}

// Reads the announcement within the time-out; the text to show when it did not come whole, else empty.
std::u16string ReceiveAnnouncement(CSocket& socket, BYTE* buffer, int length) {
  using Clock = std::chrono::steady_clock;
  // One deadline covers the whole announcement, so a sender that trickles bytes cannot extend the
  // wait with each receive.
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(kAnnouncementTimeoutSeconds);
  int got = 0;
  while (got < length) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Never below 1 ms, because a receive time-out of 0 means waiting without limit. After 1200
    // ms, the next receive gets the remaining 3800 ms.
    const int timeout = static_cast<int>(left > 1 ? left : 1);
    socket.SetSockOpt(SO_RCVTIMEO, &timeout, sizeof timeout);
    const int n = socket.Receive(buffer + got, length - got);
    // Zero bytes means the sender closed the connection in the middle of the announcement.
    if (n == 0) return Formatted(kAnnouncementCutFormat, got, length);
    if (n < 0) {
      const int error = CAsyncSocket::GetLastError();
      if (error == WSAETIMEDOUT)
        return Formatted(kAnnouncementTimedOutFormat, got, length, kAnnouncementTimeoutSeconds);
      return Formatted(kAnnouncementErrorFormat, error);
    }
    got += n;
  }
  return {};
}

// Returns -1 for a type without a complete VIDEOINFOHEADER2. The header is copied out because the
// format block is plain bytes.
LONG HeightOf(const AM_MEDIA_TYPE& type) {
  if (type.formattype != FORMAT_VideoInfo2 || type.pbFormat == nullptr ||
      type.cbFormat < sizeof(VIDEOINFOHEADER2))
    return -1;
  VIDEOINFOHEADER2 header;
  std::memcpy(&header, type.pbFormat, sizeof header);
  return header.bmiHeader.biHeight;
}

}  // namespace

CNetStreamOutputPin::CNetStreamOutputPin(HRESULT* result, CNetStreamSourceFilter* filter)
    : CSourceStream("Net stream output", result, filter, u"Out"),
      m_pOwner(filter),
      m_packetSize(kDefaultReceiverPacketSize) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  m_counterFrequency = frequency.QuadPart;
}

// Destroying a std::thread that is still joinable would terminate the process, so the join has to
// come first.
CNetStreamOutputPin::~CNetStreamOutputPin() {
  StopReceiving();
}

// Does no thread work when none was started, so it can be called at any time. m_quit is set before
// the cancel so that the loop ends even if it is busy with a datagram; the sockets close after the
// join, when the thread no longer uses them.
void CNetStreamOutputPin::StopReceiving() {
  if (m_receiver.joinable()) {
    m_quit = true;
    // A cancel that comes while the thread is between two receives is kept for its next one.
    m_udp.CancelBlockingCall();
    m_receiver.join();
  }
  m_udp.Close();
  m_tcp.Close();
}

// Holds m_pinLock throughout, including the wait for the announcement, so FillBuffer blocks
// meanwhile. After a failure m_intake stays empty and FillBuffer delivers empty samples.
HRESULT CNetStreamOutputPin::Connect(const std::string& host) {
  CAutoLock lock(&m_pinLock);
  // A second Load ends the first connection and its receive thread before anything is replaced.
  StopReceiving();
  m_intake.reset();

  AfxSocketInit();
  if (!m_tcp.Create()) {
    ShowError(kFailedToCreateSocket);
    m_tcp.Close();
    return E_FAIL;
  }
  const BOOL dontLinger = TRUE;
  m_tcp.SetSockOpt(SO_DONTLINGER, &dontLinger, sizeof dontLinger);
  if (!m_tcp.Connect(host.c_str(), kNetControlPort)) {
    ShowError(Formatted(kConnectFailedFormat, CAsyncSocket::GetLastError()));
    m_tcp.Close();
    return E_FAIL;
  }
  // Without the whole announcement the stream's video mode is unknown.
  BYTE announcement[sizeof(tFormatAnnouncement)];
  const std::u16string announcementFailure =
      ReceiveAnnouncement(m_tcp, announcement, static_cast<int>(sizeof announcement));
  if (!announcementFailure.empty()) {
    ShowError(announcementFailure);
    m_tcp.Close();
    return E_FAIL;
  }
  sockaddr_in sender{};
  int senderLength = sizeof sender;
  if (!m_tcp.GetPeerName(reinterpret_cast<SOCKADDR*>(&sender), &senderLength)) {
    ShowError(Formatted(kConnectFailedFormat, CAsyncSocket::GetLastError()));
    m_tcp.Close();
    return E_FAIL;
  }
  // Without the data port no frame could ever arrive.
  if (!m_udp.Create(kNetDataPort, SOCK_DGRAM)) {
    const int error = CAsyncSocket::GetLastError();
    ShowError(error == WSAEADDRINUSE ? Formatted(kDataPortInUseFormat, int{kNetDataPort})
                                     : Formatted(kDataPortFailedFormat, int{kNetDataPort}, error));
    m_udp.Close();
    m_tcp.Close();
    return E_FAIL;
  }
  const int receiveBuffer = kNetReceiveBufferSize;
  m_udp.SetSockOpt(SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  const BYTE videoMode = *ReadFormatAnnouncement(announcement);
  m_videoMode = videoMode;

  const tNetSourceFormat format = NetSourceFormatFor(videoMode);
  {
    // GetMediaType and CheckMediaType read the stored type under this same lock, so neither sees
    // it half built.
    CAutoLock stateLock(m_pOwner->pStateLock());
    CMediaType& type = m_pOwner->StoredMediaType();
    type.ResetFormatBuffer();
    type.InitMediaType();
    type.SetType(&MEDIATYPE_Video);
    type.SetSubtype(&MEDIASUBTYPE_J2kCompressed);
    type.SetFormatType(&FORMAT_VideoInfo2);
    type.SetTemporalCompression(FALSE);
    if (!type.SetFormat(format.block.data(), static_cast<ULONG>(format.block.size()))) {
      m_udp.Close();
      m_tcp.Close();
      return E_OUTOFMEMORY;
    }
    type.SetSampleSize(kSampleSize);
    m_mt = type;
  }
  m_avgTimePerFrame = format.Header().AvgTimePerFrame;
  // Counter ticks between deliveries: a 10,000,000 Hz counter and a rate of 25 give 400,000 ticks.
  m_pacingInterval = m_counterFrequency / format.pacingRate;
  // Zero marks that nothing was delivered yet, so the first sample goes out without waiting.
  m_lastDelivery = 0;

  try {
    // The packet size is taken here; a later SetPacketSize has no effect on this intake until the
    // next Connect.
    m_intake = std::make_unique<NetDatagramIntake>(m_packetSize, videoMode, sender.sin_addr.s_addr);
  } catch (const std::bad_alloc&) {
    m_udp.Close();
    m_tcp.Close();
    return E_OUTOFMEMORY;
  }

  // Both flags are set before the thread starts: a leftover m_quit from StopReceiving would end
  // the loop at once, and clearing m_threadEnded later could overwrite the mark of a thread that
  // ended quickly.
  m_quit = false;
  m_threadEnded = false;
  m_receiver = std::thread(&CNetStreamOutputPin::ReceiveLoop, this);
  return S_OK;
}

void CNetStreamOutputPin::ReceiveLoop() {
  AfxSocketInit();
  NetDatagramIntake& intake = *m_intake;
  // The extra byte lets a datagram one byte too long reach the intake with its real length. With
  // packet size 1400, 1401 bytes are received whole and 1402 give WSAEMSGSIZE. It also keeps the
  // buffer from being empty for a size of 0 or less.
  std::vector<BYTE> buffer(static_cast<std::size_t>(intake.PacketSize() > 0 ? intake.PacketSize() : 0) + 1);
  while (!m_quit) {
    sockaddr_in from{};
    int fromLength = sizeof from;
    const int n = m_udp.ReceiveFrom(buffer.data(), static_cast<int>(buffer.size()),
                                    reinterpret_cast<SOCKADDR*>(&from), &fromLength);
    if (n == SOCKET_ERROR) {
      // A datagram longer than the buffer is dropped; any other failure (a cancel among them) ends reception.
      if (CAsyncSocket::GetLastError() == WSAEMSGSIZE) {
        ++m_datagramsReceived;
        continue;
      }
      break;
    }
    ++m_datagramsReceived;
    intake.Accept(std::span<const BYTE>(buffer.data(), static_cast<std::size_t>(n)), from.sin_addr.s_addr);
  }
  // Lets ReceiveThreadRunning report the end while the thread is still joinable.
  m_threadEnded = true;
}

HRESULT CNetStreamOutputPin::GetMediaType(CMediaType* type) {
  if (type == nullptr) return E_POINTER;
  CAutoLock lock(m_pOwner->pStateLock());
  return type->Set(m_pOwner->StoredMediaType());
}

HRESULT CNetStreamOutputPin::CheckMediaType(const CMediaType* type) {
  if (type == nullptr) return E_POINTER;
  if (m_videoMode == 4) return *type->Subtype() == MEDIASUBTYPE_RawFrames ? S_OK : E_FAIL;
  if (*type->Subtype() != MEDIASUBTYPE_J2kCompressed) return E_FAIL;
  CAutoLock lock(m_pOwner->pStateLock());
  const LONG height = HeightOf(*type);
  // The test for a non-negative height keeps two unreadable formats, both -1, from counting as a
  // match.
  return height >= 0 && height == HeightOf(m_pOwner->StoredMediaType()) ? S_OK : E_FAIL;
}

HRESULT CNetStreamOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  if (allocator == nullptr || request == nullptr) return E_POINTER;
  // A buffer count already requested is kept; only zero is replaced.
  if (request->cBuffers == 0) request->cBuffers = kDefaultBufferCount;
  request->cbBuffer = kSampleSize;
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  // An allocator may succeed yet grant less than was asked, so the granted size is checked as
  // well.
  return actual.cbBuffer < kSampleSize ? E_FAIL : S_OK;
}

void CNetStreamOutputPin::PaceDelivery() {
  const LONGLONG due = m_lastDelivery + m_pacingInterval;
  LONGLONG now = Counter();
  while (m_lastDelivery != 0 && now < due) {
    // Sleep through most of the interval, then watch the counter for the rest.
    const LONGLONG left = due - now;
    // Sleeps only when more than 2 ms remain, and wakes about 1 ms early. At 10,000,000 Hz,
    // 300,000 ticks left are 30 ms, so it sleeps 29 ms and yields through the rest.
    if (left * 1000 > 2 * m_counterFrequency)
      std::this_thread::sleep_for(std::chrono::microseconds(left * 1'000'000 / m_counterFrequency - 1000));
    else
      std::this_thread::yield();
    now = Counter();
  }
  // Counts from the actual time, not from the due time, so a late delivery is not followed by a
  // burst of catching up.
  m_lastDelivery = now;
}

HRESULT CNetStreamOutputPin::FillBuffer(IMediaSample* sample) {
  CAutoLock lock(&m_pinLock);
  const DWORD tick = GetTickCount();
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 100 is 356 ms,
  // still under the interval.
  if (tick - m_lastResync >= kResyncIntervalMs) {
    m_fieldIds.RequestResync();
    m_lastResync = tick;
  }
  BYTE* data = nullptr;
  HRESULT hr = sample->GetPointer(&data);
  if (FAILED(hr)) return hr;
  const auto capacity = static_cast<std::size_t>(sample->GetSize());

  bool ready = false;
  std::size_t length = 0;
  if (m_intake) {
    const BYTE mode = m_videoMode;
    ready = m_intake->Frames().WithReadyFrame([&](std::span<BYTE> frame) {
      // A frame larger than the sample's buffer is not copied, and length stays 0.
      if (frame.size() > capacity) return;
      std::memcpy(data, frame.data(), frame.size());
      length = frame.size();
      // The ids are changed in the sample's copy, so the intake's frame keeps its own for a
      // repeated delivery.
      m_fieldIds.Apply(std::span<BYTE>(data, length), mode);
    });
  }

  const LONGLONG scale = m_pOwner->TimeScale();
  // The counter advances for empty samples too, which keeps the stamps contiguous. With scale 2
  // and 400,000 units per frame, counter 3 gives 2,400,000 to 3,200,000.
  REFERENCE_TIME start = scale * m_frameCounter * m_avgTimePerFrame;
  REFERENCE_TIME stop = start + scale * m_avgTimePerFrame;
  ++m_frameCounter;
  sample->SetActualDataLength(static_cast<LONG>(length));
  sample->SetTime(&start, &stop);
  sample->SetSyncPoint(FALSE);
  sample->SetDiscontinuity(TRUE);
  if (ready) {
    ++m_framesDelivered;
    m_bytesDelivered += static_cast<DWORD>(length);
  }
  // Empty samples are paced as frames are: a quiet or stopped sender must neither keep this thread busy
  // nor run the time stamps ahead of the clock.
  PaceDelivery();
  return S_OK;
}
