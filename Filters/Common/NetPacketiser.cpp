/*
 * Sends a sample as one or two numbered series of equally sized datagrams, built one after another
 * in a single reused buffer. Packetise splits the sample before sending anything and leaves a
 * template header in the buffer, which SendSeries completes for each series.
 */
#include "Filters/Common/NetPacketiser.h"

#include <cstring>

#include "Filters/Common/CompressedSample.h"

NetPacketiser::NetPacketiser(int packetSize) {
  if (IsValidPacketSize(packetSize)) packet_.assign(static_cast<std::size_t>(packetSize), 0);
}

bool NetPacketiser::Packetise(std::span<const BYTE> sample, const DatagramSink& sink) {
  if (!IsValid()) return false;
  if (sample.empty()) return true;
  const std::optional<tSampleSegments> segments = SplitSample(sample);
  if (!segments) return false;

  // A successful split guarantees at least 16 bytes, so the fixed header offsets read here exist.
  const BYTE videoMode = sample[9];
  tNetPacketHeader header{};
  header.videoMode = videoMode;
  std::memcpy(header.frameNumber, sample.data() + 4, sizeof header.frameNumber);
  header.marker = kNetPacketMarker;
  std::memcpy(packet_.data(), &header, kNetPacketHeaderSize);

  SendSeries(segments->first, videoMode, sink);
  if (segments->IsTwoSegment()) SendSeries(segments->second, static_cast<BYTE>(videoMode - 1), sink);
  return true;
}

void NetPacketiser::SendSeries(std::span<const BYTE> series, BYTE videoMode, const DatagramSink& sink) {
  tNetPacketHeader header;
  std::memcpy(&header, packet_.data(), kNetPacketHeaderSize);
  header.videoMode = videoMode;
  // After a chroma series the buffer still holds its last-packet mark, which would otherwise end
  // the luma series at its first datagram.
  header.ClearLast();
  const std::size_t payloadSize = PayloadSize();
  WORD index = 0;
  for (std::size_t offset = 0; offset < series.size(); offset += payloadSize, ++index) {
    header.SetIndex(index);
    const std::size_t left = series.size() - offset;
    const std::size_t bytes = left > payloadSize ? payloadSize : left;
    // A series of 2076 bytes with payload 988 goes out as 988, 988 and 100, the third marked last
    // with 100. An exact multiple marks its final full datagram.
    if (left <= payloadSize) header.MarkLast(static_cast<DWORD>(left));
    std::memcpy(packet_.data(), &header, kNetPacketHeaderSize);
    std::memcpy(packet_.data() + kNetPacketHeaderSize, series.data() + offset, bytes);
    // The next round overwrites this buffer, so the sink must send or copy the bytes before it
    // returns.
    sink(packet_);
  }
}
