/*
 * Checks that datagrams cut from a sample come back as the same frame, and how the reassembler
 * answers to lost, foreign and malformed ones. Most tests cut samples with the real packetiser,
 * feed the pieces in order with one left out where needed, and compare the ready frame with the
 * original. The bounds tests build datagram headers by hand instead. A reassembler carries its
 * frame number, last index and loss count from one datagram to the next, so the feeding order
 * matters within a test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "Filters/Common/NetFrameReassembler.h"
#include "Filters/Common/NetPacketiser.h"
#include "SampleBuilder.h"

using testing_samples::Segment;
using testing_samples::TwoSegmentSample;

namespace {

// Twelve bytes of each datagram are header, which leaves 988 for the sample: a 6016-byte segment
// needs seven datagrams.
constexpr int kPacketSize = 1000;
constexpr std::size_t kPayload = kPacketSize - 12;

// Keeps a copy of each datagram, so that tests can leave out, replay or alter them afterwards.
std::vector<std::vector<BYTE>> Cut(const std::vector<BYTE>& sample, int packetSize = kPacketSize) {
  std::vector<std::vector<BYTE>> datagrams;
  NetPacketiser packetiser(packetSize);
  EXPECT_TRUE(packetiser.Packetise(
      sample, [&](std::span<const BYTE> d) { datagrams.emplace_back(d.begin(), d.end()); }));
  return datagrams;
}

// Returns an empty vector when no frame is ready, because the callback is then not called.
std::vector<BYTE> Ready(NetFrameReassembler& reassembler) {
  std::vector<BYTE> frame;
  reassembler.WithReadyFrame([&](std::span<BYTE> ready) { frame.assign(ready.begin(), ready.end()); });
  return frame;
}

// Returns the result of the last datagram actually passed on. The default skip matches no index;
// leaving out the final datagram yields the result of the one before it.
eDatagramResult Feed(NetFrameReassembler& reassembler, const std::vector<std::vector<BYTE>>& datagrams,
                     std::size_t skip = SIZE_MAX) {
  eDatagramResult last = eDatagramResult::Ignored;
  for (std::size_t i = 0; i < datagrams.size(); ++i) {
    if (i != skip) last = reassembler.Accept(datagrams[i]);
  }
  return last;
}

// Builds one datagram by hand. In lastBytes the top bit marks the last datagram of a series and
// the low bits count its payload bytes; 0 stands for a full datagram with more to follow. The 0xAB
// filler is no valid NRW header.
std::vector<BYTE> Datagram(BYTE videoMode, DWORD frame, WORD index, BYTE marker, DWORD lastBytes,
                           std::size_t size = kPacketSize) {
  std::vector<BYTE> d(size, 0xAB);
  tNetPacketHeader header{};
  header.videoMode = videoMode;
  ztc::WriteBe32(header.frameNumber, frame);
  header.SetIndex(index);
  header.marker = marker;
  ztc::WriteBe32(header.lastBytes, lastBytes);
  std::memcpy(d.data(), &header, sizeof header);
  return d;
}

}  // namespace

TEST(NetFrameReassembler, RebuildsOneSegmentFrames) {
  NetFrameReassembler reassembler(kPacketSize, 0);
  // Before any frame completes, the call returns false and leaves the callback alone.
  EXPECT_FALSE(reassembler.WithReadyFrame([](std::span<BYTE>) { FAIL(); }));
  // The second frame is much shorter than the first, so bytes left over from the first would show
  // up in the comparison.
  const std::vector<BYTE> first = Segment(0, 1, 5000, 3), second = Segment(0, 2, 333, 4);
  EXPECT_EQ(Feed(reassembler, Cut(first)), eDatagramResult::FrameCompleted);
  EXPECT_EQ(Ready(reassembler), first);
  EXPECT_EQ(Feed(reassembler, Cut(second)), eDatagramResult::FrameCompleted);
  EXPECT_EQ(Ready(reassembler), second);
  EXPECT_EQ(reassembler.FramesCompleted(), 2u);
  EXPECT_EQ(reassembler.LostPackets(), 0u);
}

TEST(NetFrameReassembler, JoinsTwoSegmentFrames) {
  for (BYTE mode : {3, 6}) {
    NetFrameReassembler reassembler(kPacketSize, mode);
    const std::vector<BYTE> sample = TwoSegmentSample(mode, 10, 2500, 1800);
    EXPECT_EQ(Feed(reassembler, Cut(sample)), eDatagramResult::FrameCompleted) << int(mode);
    EXPECT_EQ(Ready(reassembler), sample) << int(mode);
  }
}

// A frame with a hole is not passed on as whole; the previous frame stays the ready one.
TEST(NetFrameReassembler, FrameThatLostADatagramIsNotDelivered) {
  // Each sample is 3016 bytes, or four datagrams. The loop loses the first and the two middle
  // ones; a lost last datagram behaves differently and has its own test.
  const std::vector<BYTE> good = Segment(0, 1, 3000), holed = Segment(0, 2, 3000, 9);
  for (std::size_t lost : {0u, 1u, 2u}) {
    NetFrameReassembler reassembler(kPacketSize, 0);
    Feed(reassembler, Cut(good));
    // The last datagram does arrive, so it closes the frame and the hole is noticed there.
    const eDatagramResult result = Feed(reassembler, Cut(holed), lost);
    EXPECT_EQ(Ready(reassembler), good) << "lost " << lost;
    EXPECT_EQ(result, eDatagramResult::FrameDropped) << "lost " << lost;
    // A dropped frame must not spoil the one that follows.
    EXPECT_EQ(Feed(reassembler, Cut(Segment(0, 3, 100))), eDatagramResult::FrameCompleted);
  }

  // Each 2516-byte segment is cut on its own into three datagrams: 0 to 2 carry chroma and 3 to 5
  // luma.
  NetFrameReassembler twoSegments(kPacketSize, 6);
  const std::vector<BYTE> sample = TwoSegmentSample(6, 4, 2500, 2500);
  Feed(twoSegments, Cut(sample));
  const std::vector<BYTE> next = TwoSegmentSample(6, 5, 2500, 2500);
  for (std::size_t lost : {1u, 4u}) {  // one chroma datagram, one luma datagram
    EXPECT_EQ(Feed(twoSegments, Cut(next), lost), eDatagramResult::FrameDropped) << lost;
    EXPECT_EQ(Ready(twoSegments), sample);
  }
}

TEST(NetFrameReassembler, LostLastDatagramKeepsThePreviousFrameUntilOneCompletes) {
  NetFrameReassembler reassembler(kPacketSize, 0);
  const std::vector<BYTE> first = Segment(0, 1, 2000), second = Segment(0, 2, 2500),
                          third = Segment(0, 3, 2200);
  Feed(reassembler, Cut(first));
  const auto datagrams = Cut(second);
  // Without its last datagram nothing closes the frame, so the result is Placed and not
  // FrameDropped. The next frame number then replaces the unfinished frame.
  EXPECT_EQ(Feed(reassembler, datagrams, datagrams.size() - 1), eDatagramResult::Placed);
  EXPECT_EQ(Ready(reassembler), first);
  EXPECT_EQ(Feed(reassembler, Cut(third)), eDatagramResult::FrameCompleted);
  EXPECT_EQ(Ready(reassembler), third);
}

// A new frame number that arrives without index 0 counts the tail of the last frame and the head of this one.
TEST(NetFrameReassembler, CountsLostDatagrams) {
  NetFrameReassembler reassembler(kPacketSize, 0);
  const auto first = Cut(Segment(0, 1, 6000));  // 7 datagrams, indexes 0-6
  for (std::size_t i : {0u, 1u, 2u, 5u}) reassembler.Accept(first[i]);
  EXPECT_EQ(reassembler.LostPackets(), 2u);  // 3 and 4
  const auto second = Cut(Segment(0, 2, 6000));
  reassembler.Accept(second[3]);  // highest 5 - last 5 + 3
  // The jump to index 3 adds the missing 0 to 2 of the second frame. Index 6 of the first frame
  // adds nothing, since the highest index seen there was 5.
  EXPECT_EQ(reassembler.LostPackets(), 5u);
}

TEST(NetFrameReassembler, IgnoresForeignAndEarlyDatagrams) {
  NetFrameReassembler reassembler(kPacketSize, 0);
  // All four datagrams carry the same frame number, so the final Placed also shows that the
  // ignored ones left nothing behind.
  EXPECT_EQ(reassembler.Accept(Datagram(0, 1, 1, 1, 0)), eDatagramResult::Ignored) << "no index 0 yet";
  EXPECT_EQ(reassembler.Accept(Datagram(0, 1, 0, 2, 0)), eDatagramResult::Ignored) << "marker 2";
  EXPECT_EQ(reassembler.Accept(Datagram(0, 1, 304, 1, 0)), eDatagramResult::Ignored) << "index 304";
  EXPECT_EQ(reassembler.Accept(Datagram(0, 1, 0, 1, 0)), eDatagramResult::Placed);
}

// Datagrams whose placement would leave their buffer, or that carry less than they claim, write nothing.
TEST(NetFrameReassembler, RefusesDatagramsThatWouldWriteOutOfBounds) {
  // With 4000-byte packets the payload is 3988, so index 154 starts at 614152 and 249 more bytes
  // end at 614401, one past the buffer. In the same way 989 is one more than a 1000-byte packet
  // can carry, and 999 bytes are one short of a full datagram. Packet sizes of 12 and -5 leave no
  // room for a payload at all.
  const struct {
    const char* what;
    int packetSize;
    BYTE videoMode;
    std::vector<BYTE> datagram;
  } cases[] = {
      {"index 303 past the frame buffer", 4000, 0, Datagram(0, 1, 303, 1, 0, 4000)},
      {"last bytes past the frame buffer", 4000, 0, Datagram(0, 1, 154, 1, 0x80000000u | 249, 4000)},
      {"index past a segment buffer", 4000, 3, Datagram(3, 1, 78, 1, 0, 4000)},
      {"byte count larger than the payload", kPacketSize, 0, Datagram(0, 1, 0, 1, 0x80000000u | 989)},
      {"shorter than its byte count", kPacketSize, 0, Datagram(0, 1, 0, 1, 0x80000000u | 500, 400)},
      {"short full datagram", kPacketSize, 0, Datagram(0, 1, 0, 1, 0, 999)},
      {"shorter than a header", kPacketSize, 0, std::vector<BYTE>(11, 1)},
      {"packet size 12", 12, 0, Datagram(0, 1, 0, 1, 0x80000000u, 12)},
      {"packet size -5", -5, 0, Datagram(0, 1, 0, 1, 0x80000000u, 12)},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh reassembler that has seen no index 0. Refused for indexes 303, 154
    // and 78 therefore shows that the bounds are checked before a missing start makes a datagram
    // Ignored.
    NetFrameReassembler reassembler(c.packetSize, c.videoMode);
    EXPECT_EQ(reassembler.Accept(c.datagram), eDatagramResult::Refused) << c.what;
  }
  // The edges themselves are in bounds: 154 x 3988 + 248 = 614400.
  NetFrameReassembler reassembler(4000, 0);
  // Index 0 has to come first, or index 154 would merely be ignored. The edge datagram is then
  // accepted as in bounds, and the frame is dropped only because indexes 1 to 153 are missing.
  reassembler.Accept(Datagram(0, 1, 0, 1, 0, 4000));
  EXPECT_EQ(reassembler.Accept(Datagram(0, 1, 154, 1, 0x80000000u | 248, 4000)),
            eDatagramResult::FrameDropped);
}

// The chroma and luma headers decide the joined sizes; a header that claims more than its series delivered
// does not make the join read beyond what arrived.
TEST(NetFrameReassembler, RefusesJoinWhenAHeaderRunsPastItsSeries) {
  NetFrameReassembler reassembler(kPacketSize, 6);
  // Each segment is 916 bytes and fits one datagram, so datagrams[1] starts with the luma header.
  std::vector<BYTE> sample = TwoSegmentSample(6, 1, 900, 900);
  auto datagrams = Cut(sample);
  ASSERT_EQ(datagrams.size(), 2u);
  // Twelve bytes of datagram header plus offset 12 in the NRW header reach the top byte of the
  // word count, which goes from 225 to 16777441 words.
  datagrams[1][12 + 12] = 0x01;  // the luma header's word count now claims 16 MB
  EXPECT_EQ(Feed(reassembler, datagrams), eDatagramResult::FrameDropped);
  // No earlier frame had completed, so nothing may be ready.
  EXPECT_FALSE(reassembler.WithReadyFrame([](std::span<BYTE>) {}));
}

// The streaming thread reads the ready frame while the receive thread completes new ones; every frame it sees
// must be one whole frame.
TEST(NetFrameReassembler, ReadyFrameIsNeverRewrittenWhileInUse) {
  NetFrameReassembler reassembler(kPacketSize, 0);
  std::vector<std::vector<std::vector<BYTE>>> frames;
  std::vector<std::vector<BYTE>> samples;
  for (DWORD n = 0; n < 8; ++n) {
    // Every frame differs in number, length and fill, so a mix of two frames cannot match any
    // sample.
    samples.push_back(Segment(0, n, 4000 + 100 * n, static_cast<BYTE>(n * 31)));
    frames.push_back(Cut(samples.back()));
  }
  std::atomic<bool> done{false};
  std::thread receiver([&] {
    // The eight frames are sent 25 times each, so the frame number falls from 7 back to 0 and the
    // frame must still complete.
    for (int round = 0; round < 200; ++round) Feed(reassembler, frames[round % frames.size()]);
    done = true;
  });
  int seen = 0;
  while (!done) {
    reassembler.WithReadyFrame([&](std::span<BYTE> frame) {
      // A failing ASSERT leaves only this lambda; the loop goes on and the receiver is still
      // joined.
      ASSERT_GE(frame.size(), 16u);
      // The frame's own number selects the sample it must equal, since the reader cannot know
      // which frame is ready at that moment.
      const DWORD n = ReadNrwHeader(frame)->FrameNumber();
      ASSERT_LT(n, samples.size());
      EXPECT_TRUE(std::equal(frame.begin(), frame.end(), samples[n].begin(), samples[n].end()));
      ++seen;
    });
  }
  // The thread uses frames and reassembler by reference, so it must end before they are destroyed.
  receiver.join();
  EXPECT_EQ(reassembler.FramesCompleted(), 200u);
}
