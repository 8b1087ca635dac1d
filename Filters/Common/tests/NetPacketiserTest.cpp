/*
 * Pins down the bytes of the network datagrams and the way a sample is cut into them. Samples from
 * the sample builder go through Packetise, whose sink stores each datagram in a Sent object, and
 * HeaderOf reads the stored headers back. The expected sizes follow from a 12-byte packet header
 * and a 16-byte segment header.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Filters/Common/NetPacketiser.h"
#include "SampleBuilder.h"

using testing_samples::Segment;
using testing_samples::TwoSegmentSample;

namespace {

struct Sent {
  std::vector<std::vector<BYTE>> datagrams;
  // The lambda keeps a pointer to this object, so the object must outlive the sink. It copies the
  // bytes, which stay readable whatever happens to the packetiser's buffer after the call.
  NetPacketiser::DatagramSink Sink() {
    return [this](std::span<const BYTE> d) { datagrams.emplace_back(d.begin(), d.end()); };
  }
};

tNetPacketHeader HeaderOf(const std::vector<BYTE>& datagram) {
  return *ReadNetPacketHeader(datagram);
}

}  // namespace

TEST(NetProtocol, AnnouncementAndPacketHeaderLayouts) {
  const tFormatAnnouncement announcement = MakeFormatAnnouncement(3);
  const BYTE* bytes = reinterpret_cast<const BYTE*>(&announcement);
  EXPECT_EQ(std::vector<BYTE>(bytes, bytes + 5), (std::vector<BYTE>{3, 0, 0, 0, 0}));
  EXPECT_EQ(ReadFormatAnnouncement(std::vector<BYTE>{9, 0, 0, 0, 0}), std::optional<BYTE>(9));
  EXPECT_FALSE(ReadFormatAnnouncement(std::vector<BYTE>{9, 0, 0, 0}).has_value());

  tNetPacketHeader header{};
  header.SetIndex(0x0102);
  header.MarkLast(988);
  const BYTE* h = reinterpret_cast<const BYTE*>(&header);
  // Starting at byte 5 skips the video mode and the frame number. The index 0x0102 comes high byte
  // first, the last mark is the 0x80 bit, and 988 ends the header as 0x03DC.
  EXPECT_EQ(std::vector<BYTE>(h + 5, h + 12), (std::vector<BYTE>{0x01, 0x02, 0x00, 0x80, 0x00, 0x03, 0xDC}));
  EXPECT_TRUE(header.IsLast());
  EXPECT_EQ(header.ValidBytes(), 988u);

  for (long long size : {-1LL, 0LL, 12LL, 65508LL, 1LL << 32}) EXPECT_FALSE(IsValidPacketSize(size)) << size;
  // 13 is the smallest size because the 12 header bytes must leave room for one payload byte.
  // 65507 is the largest UDP payload over IPv4: 65535 - 20 - 8.
  for (long long size : {13LL, 1000LL, 16334LL, 65507LL}) EXPECT_TRUE(IsValidPacketSize(size)) << size;
}

TEST(NetPacketiser, SampleOfExactlyOnePayloadIsOneLastDatagram) {
  NetPacketiser packetiser(1000);
  // With its 16-byte header the segment is 988 bytes, exactly what a 1000-byte datagram holds
  // after its own 12.
  const std::vector<BYTE> sample = Segment(0, 0xA1B2C3D4, 988 - 16);
  Sent sent;
  ASSERT_TRUE(packetiser.Packetise(sample, sent.Sink()));
  ASSERT_EQ(sent.datagrams.size(), 1u);
  const std::vector<BYTE>& d = sent.datagrams[0];
  EXPECT_EQ(d.size(), 1000u);
  EXPECT_EQ(std::vector<BYTE>(d.begin(), d.begin() + 12),
            (std::vector<BYTE>{0x00, 0xA1, 0xB2, 0xC3, 0xD4, 0x00, 0x00, 0x01, 0x80, 0x00, 0x03, 0xDC}));
  EXPECT_EQ(std::vector<BYTE>(d.begin() + 12, d.end()), sample);
}

TEST(NetPacketiser, EmptySampleSendsNothing) {
  NetPacketiser packetiser(4000);
  Sent sent;
  EXPECT_TRUE(packetiser.Packetise({}, sent.Sink()));
  EXPECT_TRUE(sent.datagrams.empty());
}

TEST(NetPacketiser, FullFrameAtTheDefaultPacketSize) {
  NetPacketiser packetiser(kDefaultPacketSizeSetting);
  const std::vector<BYTE> sample = Segment(8, 5, 614400 - 16);
  Sent sent;
  ASSERT_TRUE(packetiser.Packetise(sample, sent.Sink()));
  ASSERT_EQ(sent.datagrams.size(), 38u);
  for (std::size_t i = 0; i < 38; ++i) {
    EXPECT_EQ(HeaderOf(sent.datagrams[i]).Index(), i);
    EXPECT_EQ(HeaderOf(sent.datagrams[i]).IsLast(), i == 37);
  }
  // 37 full payloads of 16322 bytes carry 603914 bytes, which leaves 10486 for the last datagram.
  EXPECT_EQ(HeaderOf(sent.datagrams[37]).ValidBytes(), 614400u - 37u * 16322u);
}

TEST(NetPacketiser, TwoSegmentSampleSendsChromaThenLumaSeries) {
  NetPacketiser packetiser(1000);
  // The chroma segment of 1000 bytes needs two datagrams, 988 + 12; the luma segment of 116 fits
  // in one, and its index starts again at 0.
  const std::vector<BYTE> sample = TwoSegmentSample(6, 77, 1000 - 16, 100);
  Sent sent;
  ASSERT_TRUE(packetiser.Packetise(sample, sent.Sink()));
  ASSERT_EQ(sent.datagrams.size(), 3u);
  const tNetPacketHeader c0 = HeaderOf(sent.datagrams[0]), c1 = HeaderOf(sent.datagrams[1]),
                         l0 = HeaderOf(sent.datagrams[2]);
  EXPECT_EQ(c0.videoMode, 6);
  EXPECT_FALSE(c0.IsLast());
  EXPECT_EQ(c1.Index(), 1);
  EXPECT_EQ(c1.ValidBytes(), 12u);
  EXPECT_EQ(l0.videoMode, 5);
  EXPECT_EQ(l0.Index(), 0);
  EXPECT_EQ(l0.ValidBytes(), 116u);
  EXPECT_EQ(l0.FrameNumber(), 77u);
  EXPECT_EQ(std::vector<BYTE>(sent.datagrams[2].begin() + 12, sent.datagrams[2].begin() + 128),
            std::vector<BYTE>(sample.begin() + 1000, sample.end()));
}

TEST(NetPacketiser, RefusesWhatItCannotCutSafely) {
  const std::vector<BYTE> twoSegments = TwoSegmentSample(3, 1, 64, 64);
  const struct {
    const char* what;
    int packetSize;
    std::vector<BYTE> sample;
  } cases[] = {
      {"packet size 12", 12, Segment(0, 1, 40)},
      {"packet size 0", 0, Segment(0, 1, 40)},
      {"sample shorter than its header", 1000, std::vector<BYTE>(10, 0xFF)},
      {"luma segment cut", 1000, std::vector<BYTE>(twoSegments.begin(), twoSegments.end() - 4)},
  };
  for (const auto& c : cases) {
    NetPacketiser packetiser(c.packetSize);
    Sent sent;
    EXPECT_FALSE(packetiser.Packetise(c.sample, sent.Sink())) << c.what;
    // In the cut luma case the chroma segment is whole, so this holds only if the entire sample is
    // checked before the first datagram goes out.
    EXPECT_TRUE(sent.datagrams.empty()) << c.what;
  }
}
