// The status ring between the interrupt service routine and its deferred procedure call: 1279 records
// wait at most, in order; a full ring and one not yet created drop what comes.

#include <gtest/gtest.h>

#include "Driver/Board/StatusFifo.h"

namespace tressil {
namespace {

tStatusRecord Numbered(ULONG n) {
  tStatusRecord record{};
  record.code[0] = n;
  return record;
}

TEST(StatusRing, HoldsAtMost1279RecordsInOrderAndDropsTheRest) {
  StatusFifo ring;
  EXPECT_FALSE(ring.Put(Numbered(0)));  // not created
  ASSERT_EQ(ring.Create(), STATUS_SUCCESS);
  // Twice round the ring, so that the limit holds wherever the ends are.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (ULONG n = 0; n < 1279; ++n) ASSERT_TRUE(ring.Put(Numbered(n))) << n;
    EXPECT_FALSE(ring.Put(Numbered(1279)));
    tStatusRecord record{};
    for (ULONG n = 0; n < 1279; ++n) {
      ASSERT_TRUE(ring.Take(record));
      EXPECT_EQ(record.code[0], n);
    }
    EXPECT_FALSE(ring.Take(record));
    // Partly filled, then emptied again: the ends move on.
    for (ULONG n = 0; n < 700; ++n) ASSERT_TRUE(ring.Put(Numbered(n)));
    for (ULONG n = 0; n < 700; ++n) ASSERT_TRUE(ring.Take(record));
  }
  ring.Free();
  EXPECT_FALSE(ring.Put(Numbered(0)));
}

}  // namespace
}  // namespace tressil
