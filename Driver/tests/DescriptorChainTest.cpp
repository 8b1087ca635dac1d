// The bridge's descriptor chain on its own: where the offset ends, mappings too short, a piece above 4 GB,
// the descriptor limit, the direction bit in every next field, and the channel routing values.

#include <gtest/gtest.h>

#include <vector>

#include "Driver/Transfer/DescriptorChain.h"

namespace tressil {
namespace {

// Bus address the chain is built for. Its low four bits are zero, as are those of each 16-byte
// slot after it, which leaves them free for the flags in a next field.
constexpr ULONG kBus = 0x10000000;

ULONG Le32(const std::vector<UCHAR>& bytes, size_t at) {
  return static_cast<ULONG>(bytes[at]) | static_cast<ULONG>(bytes[at + 1]) << 8 |
         static_cast<ULONG>(bytes[at + 2]) << 16 | static_cast<ULONG>(bytes[at + 3]) << 24;
}

KSMAPPING Mapping(ULONGLONG address, ULONG bytes) {
  KSMAPPING mapping{};
  mapping.PhysicalAddress.QuadPart = static_cast<LONGLONG>(address);
  mapping.ByteCount = bytes;
  return mapping;
}

// One descriptor as decoded from the buffer: four little-endian words in this order, 16 bytes in
// all.
struct tDescriptor {
  ULONG address, local, count, next;
};

class Chain : public ::testing::Test {
 protected:
  bool Build(const std::vector<KSMAPPING>& mappings, ULONGLONG offset, ULONGLONG length, bool boardToHost) {
    // The fill makes a field that Build leaves unwritten read as 0xEEEEEEEE, so the checks for
    // zero in local and count cannot pass by accident.
    buffer_.assign(DescriptorChain::kBufferBytes, 0xEE);
    return DescriptorChain::Build(buffer_.data(), kBus, mappings.data(), static_cast<ULONG>(mappings.size()),
                                  offset, length, boardToHost, count_);
  }
  tDescriptor At(ULONG index) const {
    const size_t at = index * DescriptorChain::kDescriptorBytes;
    return {Le32(buffer_, at), Le32(buffer_, at + 4), Le32(buffer_, at + 8), Le32(buffer_, at + 12)};
  }

  std::vector<UCHAR> buffer_;
  ULONG count_ = 0;
};

TEST_F(Chain, AnOffsetEndingOnAMappingBoundaryStartsWithTheNextMapping) {
  const std::vector<KSMAPPING> mappings = {Mapping(0x1000, 4096), Mapping(0x8000, 4096),
                                           Mapping(0x20000, 4096)};
  // The offset uses up the first mapping exactly, so no empty piece may be left for it. The 6000
  // bytes split into 4096 and 1904, and the terminator makes three descriptors.
  ASSERT_TRUE(Build(mappings, 4096, 6000, true));
  ASSERT_EQ(count_, 3u);
  EXPECT_EQ(At(0).address, 0x8000u);
  EXPECT_EQ(At(0).count, 4096u);
  EXPECT_EQ(At(1).address, 0x20000u);
  EXPECT_EQ(At(1).count, 6000u - 4096u);
  // An offset inside a mapping starts there.
  ASSERT_TRUE(Build(mappings, 16, 100, true));
  // One piece at 0x1000 + 16 and the terminator; the second mapping is not needed for 100 bytes.
  ASSERT_EQ(count_, 2u);
  EXPECT_EQ(At(0).address, 0x1010u);
  EXPECT_EQ(At(0).count, 100u);
}

TEST_F(Chain, EveryNextFieldCarriesTheDirectionAndTheTerminatorEndsTheChain) {
  const std::vector<KSMAPPING> mappings = {Mapping(0x1000, 64), Mapping(0x3000, 64)};
  for (bool boardToHost : {true, false}) {
    SCOPED_TRACE(boardToHost);
    ASSERT_TRUE(Build(mappings, 0, 128, boardToHost));
    ASSERT_EQ(count_, 3u);
    const ULONG direction = boardToHost ? DescriptorChain::kBoardToHost : 0;
    for (ULONG d = 0; d < 2; ++d) {
      EXPECT_EQ(At(d).local, 0u);
      EXPECT_EQ(At(d).next, (kBus + 16 * (d + 1)) | DescriptorChain::kInPci | direction);
    }
    const tDescriptor terminator = At(2);
    // The terminator sits in slot 2, at kBus + 32, and its address field still names the following
    // slot, 3 * 16 = 48 bytes in.
    EXPECT_EQ(terminator.address, kBus + 48);  // the slot after it
    EXPECT_EQ(terminator.count, 0u);
    // The two values differ in bit 3 alone, so the terminator carries the direction too.
    EXPECT_EQ(terminator.next, boardToHost ? 0xBu : 0x3u);
  }
}

TEST_F(Chain, ChainsThatCannotBeBuiltAreRefused) {
  struct tCase {
    const char* name;
    std::vector<KSMAPPING> mappings;
    ULONGLONG offset, length;
  };
  // The first case is one byte short: 16 + 4181 = 4197 against 4196 mapped. The second fails even
  // with length zero, because no mapping is left to start in. The last starts below 4 GB but ends
  // at 0x100001000.
  const tCase cases[] = {
      {"mappings shorter than offset and length", {Mapping(0x1000, 4096), Mapping(0x8000, 100)}, 16, 4181},
      {"offset past the mappings", {Mapping(0x1000, 4096)}, 4096, 0},
      {"a piece above 4 GB", {Mapping(0x1000, 4096), Mapping(0x100000000ULL, 4096)}, 0, 5000},
      {"a piece that runs past 4 GB", {Mapping(0xFFFFF000ULL, 8192)}, 0, 8192},
  };
  for (const tCase& c : cases) {
    EXPECT_FALSE(Build(c.mappings, c.offset, c.length, true)) << c.name;
    EXPECT_EQ(count_, 0u) << c.name;
  }
  // A piece above 4 GB that the offset skips is no obstacle.
  EXPECT_TRUE(Build({Mapping(0x100000000ULL, 4096), Mapping(0x1000, 4096)}, 4096, 100, true));
}

TEST_F(Chain, AtMost2718DataDescriptorsFitBesideTheTerminator) {
  // The mappings share one address and are still not merged: each 4-byte mapping takes its own
  // descriptor, so the length alone sets how many are used.
  const std::vector<KSMAPPING> mappings(2719, Mapping(0x1000, 4));
  ASSERT_TRUE(Build(mappings, 0, 4 * 2718, true));
  EXPECT_EQ(count_, 2719u);
  EXPECT_EQ(At(2718).next, 0xBu);
  EXPECT_FALSE(Build(mappings, 0, 4 * 2719, true));
}

// For a real chip and slot the value is 4 + 2 * chip + slot. The release pair does not follow that
// sum, which would give 1; it yields the complement of 4.
TEST(ChannelRouting, ValuesForEachChipAndSlotAndTheRelease) {
  EXPECT_EQ(DescriptorChain::RoutingValue(0, 0), 4u);
  EXPECT_EQ(DescriptorChain::RoutingValue(0, 1), 5u);
  EXPECT_EQ(DescriptorChain::RoutingValue(1, 0), 6u);
  EXPECT_EQ(DescriptorChain::RoutingValue(1, 1), 7u);
  EXPECT_EQ(DescriptorChain::RoutingValue(-1, -1), 0xFFFFFFFBu);
}

}  // namespace
}  // namespace tressil
