// The genlock of the luma and chroma chips: chips that boot one after the other code the same pictures in
// the same order, however far the first one got before the second joined, also when both boot again.

#include "Platform/Board/Chip/PictureSchedule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace board {
namespace {

using namespace std::chrono_literals;

class ScheduleOnAClock : public ::testing::Test {
 protected:
  // What a chip codes while the source's latest complete picture is latest, until there is nothing more.
  std::vector<std::uint64_t> Take(const void* chip, std::int64_t latest) {
    std::vector<std::uint64_t> pictures;
    while (auto next = schedule_.Next(chip, latest)) pictures.push_back(*next);
    return pictures;
  }
  // The chip takes one new picture per source picture from first to last.
  std::vector<std::uint64_t> Run(const void* chip, std::int64_t first, std::int64_t last) {
    std::vector<std::uint64_t> pictures;
    for (std::int64_t latest = first; latest <= last; ++latest) {
      for (auto n : Take(chip, latest)) pictures.push_back(n);
    }
    return pictures;
  }

  PictureSchedule::Clock::time_point now_{};
  PictureSchedule schedule_{[this] { return now_; }};
  const int chroma_ = 0, luma_ = 1, newChroma_ = 2, newLuma_ = 3;
};

TEST_F(ScheduleOnAClock, AChipBootedLaterStartsWithTheFirstPictureOfTheOther) {
  const std::vector<std::uint64_t> chroma = Run(&chroma_, 10, 17);
  ASSERT_EQ(chroma.size(), 8u);
  now_ += 900ms;  // a loaded host
  EXPECT_EQ(Take(&luma_, 17), chroma);
  // From then on both take each new pick, and neither runs ahead of the other.
  EXPECT_EQ(Take(&chroma_, 20), std::vector<std::uint64_t>{20});
  EXPECT_EQ(Take(&chroma_, 21), std::vector<std::uint64_t>{});
  EXPECT_EQ(Take(&luma_, 21), (std::vector<std::uint64_t>{20, 21}));
  EXPECT_EQ(Take(&chroma_, 21), std::vector<std::uint64_t>{21});
}

TEST_F(ScheduleOnAClock, ChipsBootedAgainStartTogetherWithNewPictures) {
  Run(&chroma_, 0, 4);
  Take(&luma_, 4);
  now_ += 10s;
  EXPECT_EQ(Take(&luma_, 5), std::vector<std::uint64_t>{5});  // still coding
  // A restart: the chroma chip boots first while the old luma chip still codes, then the luma chip.
  schedule_.Leave(&chroma_);
  std::vector<std::uint64_t> chroma = Take(&newChroma_, 6);
  Take(&luma_, 7);
  schedule_.Leave(&luma_);
  for (auto n : Run(&newChroma_, 8, 12)) chroma.push_back(n);
  ASSERT_FALSE(chroma.empty());
  EXPECT_GT(chroma.front(), 5u);  // nothing of before the restart
  now_ += 900ms;
  EXPECT_EQ(Take(&newLuma_, 12), chroma);
}

}  // namespace
}  // namespace board
