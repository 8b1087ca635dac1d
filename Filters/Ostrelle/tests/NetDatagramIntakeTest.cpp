/*
 * Runs the datagram intake without sockets: samples are cut by the real packetiser, altered where
 * a test needs it, and passed to Accept with a chosen source address. The tests then compare the
 * frame that reassembly holds ready, the drop counters and the last reassembly result. A datagram
 * has a 12-byte header, so packets of 1000 bytes carry 988 bytes of payload.
 */
#include "Filters/Ostrelle/NetDatagramIntake.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Filters/Common/NetPacketiser.h"
#include "Filters/Common/tests/SampleBuilder.h"

namespace {

using Datagrams = std::vector<std::vector<BYTE>>;
constexpr int kPacketSize = 1000;

// inet_addr returns network order, the order in which the intake compares addresses.
const std::uint32_t kSender = inet_addr("127.0.0.1");
const std::uint32_t kStranger = inet_addr("127.0.0.2");

Datagrams Cut(const std::vector<BYTE>& sample, int packetSize = kPacketSize) {
  Datagrams out;
  NetPacketiser packetiser(packetSize);
  EXPECT_TRUE(
      packetiser.Packetise(sample, [&](std::span<const BYTE> d) { out.emplace_back(d.begin(), d.end()); }));
  return out;
}

// Copies the ready frame out inside the callback. The result stays empty when no frame is ready,
// which the tests use as the sign that nothing was delivered.
std::vector<BYTE> ReadyFrame(NetDatagramIntake& intake) {
  std::vector<BYTE> frame;
  intake.Frames().WithReadyFrame([&](std::span<BYTE> f) { frame.assign(f.begin(), f.end()); });
  return frame;
}

void Feed(NetDatagramIntake& intake, const Datagrams& datagrams, std::uint32_t from = kSender) {
  for (const auto& d : datagrams) intake.Accept(d, from);
}

}  // namespace

TEST(NetDatagramIntake, RebuildsWholeFramesOfBothLayouts) {
  const std::vector<BYTE> one = testing_samples::Segment(0, 7, 4321);
  NetDatagramIntake single(kPacketSize, 0, kSender);
  Feed(single, Cut(one));
  EXPECT_EQ(ReadyFrame(single), one);

  const std::vector<BYTE> two = testing_samples::TwoSegmentSample(3, 9, 2500, 3100);
  NetDatagramIntake dual(kPacketSize, 3, kSender);
  Feed(dual, Cut(two));
  EXPECT_EQ(ReadyFrame(dual), two);
}

// Datagrams turned away by the intake must neither disturb reassembly nor escape the count of
// received ones.
TEST(NetDatagramIntake, DropsDatagramsOfOtherHostsAndOfTheWrongSizeAndGoesOn) {
  const std::vector<BYTE> first = testing_samples::Segment(0, 1, 2500);
  const std::vector<BYTE> second = testing_samples::Segment(0, 2, 2600, 9);
  NetDatagramIntake intake(kPacketSize, 0, kSender);

  // A whole frame from another address is never placed.
  Feed(intake, Cut(first), kStranger);
  EXPECT_TRUE(ReadyFrame(intake).empty());

  // The first datagram of a longer frame is full, so one more byte makes 1001, just over the
  // packet size.
  std::vector<BYTE> oversized = Cut(first)[0];
  oversized.push_back(0);
  EXPECT_EQ(intake.Accept({}, kSender), eIntakeResult::WrongSize);
  EXPECT_EQ(intake.Accept(oversized, kSender), eIntakeResult::WrongSize);
  EXPECT_EQ(intake.Accept(Cut(first)[0], kStranger), eIntakeResult::NotFromSender);

  Feed(intake, Cut(second));
  EXPECT_EQ(ReadyFrame(intake), second);
  // Three from the stranger, three single ones and three of the second frame are received; all but
  // the last three are dropped.
  EXPECT_EQ(intake.DatagramsReceived(), 3u + 3u + 3u);
  EXPECT_EQ(intake.DatagramsDropped(), 3u + 3u);
}

// Each case completes one good frame, then feeds an altered second one. The ready frame must be
// the second if it could still be rebuilt, and otherwise the first, unchanged. The 3000-byte
// frames take four datagrams, so d[1] and d[2] are middle ones and d[3] is the last.
TEST(NetDatagramIntake, AFrameThatLostADatagramIsNotDeliveredAndThePreviousOneStays) {
  const std::vector<BYTE> good = testing_samples::Segment(0, 1, 3000);
  const std::vector<BYTE> next = testing_samples::Segment(0, 2, 3000, 5);
  using Mutation = std::function<Datagrams(Datagrams)>;
  struct Case {
    const char* name;
    Mutation mutate;
    bool delivered;
  } cases[] = {
      {"lost middle",
       [](Datagrams d) {
         d.erase(d.begin() + 1);
         return d;
       },
       false},
      {"lost first",
       [](Datagrams d) {
         d.erase(d.begin());
         return d;
       },
       false},
      {"lost last",
       [](Datagrams d) {
         d.pop_back();
         return d;
       },
       false},
      {"middle reordered",
       [](Datagrams d) {
         std::swap(d[1], d[2]);
         return d;
       },
       true},
      {"last before a middle one",
       [](Datagrams d) {
         std::swap(d[2], d[3]);
         return d;
       },
       true},
      {"duplicated",
       [](Datagrams d) {
         // A reassembler that merely counted arrivals would take this frame for complete one
         // datagram too early.
         d.insert(d.begin() + 2, d[1]);
         return d;
       },
       true},
      {"truncated",
       [](Datagrams d) {
         // 500 bytes pass the intake's size check but leave only 488 of payload, so it is
         // reassembly that has to notice.
         d[1].resize(500);
         return d;
       },
       false},
      {"byte count beyond the payload",
       [](Datagrams d) {
         // The count is stored high byte first in bytes 8 to 11, so 0x10 in byte 10 stands for 16
         // x 256 = 4096.
         d.back()[8] = 0x80, d.back()[10] = 0x10;  // bit 31 and 4096 valid bytes in a 988-byte payload
         return d;
       },
       false},
      {"marker not 1",
       [](Datagrams d) {
         d[1][7] = 2;
         return d;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new intake for each case keeps a half-built frame from reaching the next one.
    NetDatagramIntake intake(kPacketSize, 0, kSender);
    Feed(intake, Cut(good));
    ASSERT_EQ(ReadyFrame(intake), good);
    Feed(intake, c.mutate(Cut(next)));
    EXPECT_EQ(ReadyFrame(intake), c.delivered ? next : good);
  }
}

TEST(NetDatagramIntake, RefusesPlacementsOutsideTheBuffers) {
  // A packet index that would write past the 614400-byte frame buffer with a large payload.
  const int packetSize = 16334;
  NetDatagramIntake intake(packetSize, 0, kSender);
  Datagrams start = Cut(testing_samples::Segment(0, 1, 20000), packetSize);
  // Opens the frame, so that the altered datagram after it is judged by its index.
  intake.Accept(start[0], kSender);
  std::vector<BYTE> far = start[1];
  far[5] = 0, far[6] = 40;  // index 40 x 16322 bytes is past the buffer
  intake.Accept(far, kSender);
  EXPECT_EQ(intake.LastReassembly(), eDatagramResult::Refused);

  // An index above 303 is ignored.
  far[5] = 0x01, far[6] = 0x30;
  // Bytes 5 and 6 hold the index high byte first: 0x0130 is 304, the first value over the limit.
  intake.Accept(far, kSender);
  EXPECT_EQ(intake.LastReassembly(), eDatagramResult::Ignored);
}
