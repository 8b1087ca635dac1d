#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "Filters/Common/NetFrameReassembler.h"
#include "Filters/Common/NetPacketiser.h"
#include "Include/VideoMode.h"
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

// Whatever order a frame's datagrams come in, a frame whose datagrams all came is delivered whole: in one-
// and two-segment modes, with distinct frame numbers and with the two fields of a frame under one number.
TEST(NetFrameReassembler, DeliversFramesWhoseDatagramsCameInAnyOrder) {
  using Datagrams = std::vector<std::vector<BYTE>>;
  std::mt19937 random(7);
  const struct {
    const char* name;
    std::function<void(Datagrams&)> reorder;
  } orders[] = {
      {"reversed", [](Datagrams& d) { std::reverse(d.begin(), d.end()); }},
      {"last first", [](Datagrams& d) { std::rotate(d.begin(), d.end() - 1, d.end()); }},
      {"interleaved",
       [](Datagrams& d) {
         Datagrams evenFirst;
         for (std::size_t start : {0u, 1u})
           for (std::size_t i = start; i < d.size(); i += 2) evenFirst.push_back(d[i]);
         d = evenFirst;
       }},
      {"shuffled", [&random](Datagrams& d) { std::shuffle(d.begin(), d.end(), random); }},
  };
  const struct {
    BYTE mode;
    bool fieldsShareANumber;
  } streams[] = {{8, false}, {0, true}, {6, false}, {3, true}};
  for (const auto& order : orders) {
    for (const auto& stream : streams) {
      NetFrameReassembler reassembler(kPacketSize, stream.mode);
      for (DWORD n = 0; n < 20; ++n) {
        const DWORD number = stream.fieldsShareANumber ? n / 2 : n;
        const std::size_t size = 3000 + 500 * (n % 5);
        const std::vector<BYTE> sample =
            IsChromaVideoMode(stream.mode) ? TwoSegmentSample(stream.mode, number, size, size + 900 * (n % 3))
                                           : Segment(stream.mode, number, size, static_cast<BYTE>(n));
        Datagrams datagrams = Cut(sample);
        order.reorder(datagrams);
        EXPECT_EQ(Feed(reassembler, datagrams), eDatagramResult::FrameCompleted)
            << order.name << ", mode " << int(stream.mode) << ", frame " << n;
        EXPECT_EQ(Ready(reassembler), sample)
            << order.name << ", mode " << int(stream.mode) << ", frame " << n;
      }
      EXPECT_EQ(reassembler.FramesCompleted(), 20u) << order.name << ", mode " << int(stream.mode);
    }
  }
}

// Datagrams of two frames that cross on the way: each frame still finds its own datagrams, and they are
// handed over in order.
TEST(NetFrameReassembler, FramesWhoseDatagramsCrossAreBothDelivered) {
  const std::vector<BYTE> first = Segment(8, 1, 4000, 1), second = Segment(8, 2, 4500, 2);
  const auto a = Cut(first), b = Cut(second);
  NetFrameReassembler alternating(kPacketSize, 8);
  std::vector<std::vector<BYTE>> delivered;
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    for (const auto* datagrams : {&a, &b}) {
      if (i < datagrams->size() && alternating.Accept((*datagrams)[i]) == eDatagramResult::FrameCompleted)
        delivered.push_back(Ready(alternating));
    }
  }
  EXPECT_EQ(delivered, (std::vector<std::vector<BYTE>>{first, second}));

  // The last datagram of a frame overtaken by the next frame's first ones.
  NetFrameReassembler overtaken(kPacketSize, 8);
  Feed(overtaken, std::vector<std::vector<BYTE>>(a.begin(), a.end() - 1));
  overtaken.Accept(b[0]);
  overtaken.Accept(b[1]);
  EXPECT_EQ(overtaken.Accept(a.back()), eDatagramResult::FrameCompleted);
  EXPECT_EQ(Ready(overtaken), first);
  EXPECT_EQ(Feed(overtaken, std::vector<std::vector<BYTE>>(b.begin() + 2, b.end())),
            eDatagramResult::FrameCompleted);
  EXPECT_EQ(Ready(overtaken), second);
}

// The second field under a frame number that lost a datagram of its first field is still its own series.
TEST(NetFrameReassembler, FieldAfterAHoledFieldOfTheSameNumberIsDelivered) {
  const std::vector<BYTE> holed = Segment(0, 5, 4000, 1), next = Segment(0, 5, 4000, 2);
  for (std::size_t lost : {0u, 2u}) {
    NetFrameReassembler reassembler(kPacketSize, 0);
    Feed(reassembler, Cut(holed), lost);
    auto datagrams = Cut(next);
    std::reverse(datagrams.begin(), datagrams.end());
    EXPECT_EQ(Feed(reassembler, datagrams), eDatagramResult::FrameCompleted) << lost;
    EXPECT_EQ(Ready(reassembler), next) << lost;
  }
}

// A frame with a hole is not passed on as whole; the previous frame stays the ready one until a later frame
// completes, which gives the holed one up.
TEST(NetFrameReassembler, FrameThatLostADatagramIsNotDelivered) {
  const std::vector<BYTE> good = Segment(0, 1, 3000), holed = Segment(0, 2, 3000, 9);
  for (std::size_t lost : {0u, 1u, 2u}) {
    NetFrameReassembler reassembler(kPacketSize, 0);
    Feed(reassembler, Cut(good));
    EXPECT_EQ(Feed(reassembler, Cut(holed), lost), eDatagramResult::Placed) << "lost " << lost;
    EXPECT_EQ(Ready(reassembler), good) << "lost " << lost;
    EXPECT_EQ(Feed(reassembler, Cut(Segment(0, 3, 100))), eDatagramResult::FrameCompleted);
    EXPECT_EQ(reassembler.FramesDropped(), 1u) << "lost " << lost;
  }

  NetFrameReassembler twoSegments(kPacketSize, 6);
  const std::vector<BYTE> sample = TwoSegmentSample(6, 4, 2500, 2500);
  Feed(twoSegments, Cut(sample));
  for (std::size_t lost : {1u, 4u}) {  // one chroma datagram, one luma datagram
    Feed(twoSegments, Cut(TwoSegmentSample(6, static_cast<DWORD>(5 + lost), 2500, 2500)), lost);
    EXPECT_EQ(Ready(twoSegments), sample) << lost;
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

// A frame given up counts the datagrams it lacked: its holes, and its last one when that never came.
TEST(NetFrameReassembler, CountsLostDatagrams) {
  NetFrameReassembler reassembler(kPacketSize, 0);
  const auto first = Cut(Segment(0, 1, 6000));  // 7 datagrams, indexes 0-6
  for (std::size_t i : {0u, 1u, 2u, 5u}) reassembler.Accept(first[i]);
  EXPECT_EQ(reassembler.LostPackets(), 0u);  // they may still come
  Feed(reassembler, Cut(Segment(0, 2, 6000)));
  EXPECT_EQ(reassembler.LostPackets(), 3u);  // 3, 4 and 6
  const auto third = Cut(Segment(0, 3, 6000));
  for (std::size_t i : {6u, 0u, 4u}) reassembler.Accept(third[i]);
  Feed(reassembler, Cut(Segment(0, 4, 100)));
  EXPECT_EQ(reassembler.LostPackets(), 7u);  // and 1, 2, 3 and 5 of the third
  EXPECT_EQ(reassembler.FramesDropped(), 2u);
}

TEST(NetFrameReassembler, IgnoresForeignAndRepeatedDatagrams) {
  NetFrameReassembler reassembler(kPacketSize, 0);
  EXPECT_EQ(reassembler.Accept(Datagram(0, 1, 0, 2, 0)), eDatagramResult::Ignored) << "marker 2";
  EXPECT_EQ(reassembler.Accept(Datagram(0, 1, 304, 1, 0)), eDatagramResult::Ignored) << "index 304";
  EXPECT_EQ(reassembler.Accept(Datagram(0, 1, 1, 1, 0)), eDatagramResult::Placed);
  EXPECT_EQ(reassembler.Accept(Datagram(0, 1, 1, 1, 0)), eDatagramResult::Ignored) << "a repeat";
}

// Datagrams whose placement would leave their buffer, or that carry less than they claim, write nothing.
TEST(NetFrameReassembler, RefusesDatagramsThatWouldWriteOutOfBounds) {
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
    NetFrameReassembler reassembler(c.packetSize, c.videoMode);
    EXPECT_EQ(reassembler.Accept(c.datagram), eDatagramResult::Refused) << c.what;
  }
  // The edges themselves are in bounds: 154 x 3988 + 248 = 614400.
  NetFrameReassembler reassembler(4000, 0);
  reassembler.Accept(Datagram(0, 1, 0, 1, 0, 4000));
  EXPECT_EQ(reassembler.Accept(Datagram(0, 1, 154, 1, 0x80000000u | 248, 4000)), eDatagramResult::Placed);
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
