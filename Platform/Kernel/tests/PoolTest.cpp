/*
 * Checks the pool allocator and the lookaside lists built on it, with the count of outstanding
 * blocks per tag as the main evidence. Failure injection makes chosen allocations return null,
 * which also shows when a lookaside list has to go to the pool. Freeing under the wrong tag must
 * end the process.
 */
#include <gtest/gtest.h>

#include "Platform/Kernel/Kernel.h"

namespace {

using ztc::kernel::PoolTag;

constexpr ULONG kTag = PoolTag("Test");

class PoolTest : public ::testing::Test {
 protected:
  // Runs even after a fatal assertion, so failures injected by one test can't reach the next.
  void TearDown() override { ztc::kernel::ClearPoolFailures(); }
};

TEST_F(PoolTest, BlocksAreCountedPerTagUntilFreed) {
  const SIZE_T before = ztc::kernel::OutstandingPoolBlocks(kTag);
  PVOID a = ExAllocatePoolWithTag(NonPagedPool, 24, kTag);
  PVOID b = ExAllocatePoolWithTag(NonPagedPool, 4096, kTag);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(a) % 16, 0u);
  EXPECT_EQ(ztc::kernel::OutstandingPoolBlocks(kTag), before + 2);
  ExFreePoolWithTag(a, kTag);
  ExFreePoolWithTag(b, kTag);
  EXPECT_EQ(ztc::kernel::OutstandingPoolBlocks(kTag), before);
}

TEST_F(PoolTest, InjectedFailuresHitOnlyTheChosenAllocations) {
  // Lets one allocation with this tag pass and fails the next two: first succeeds, two return
  // null, after succeeds. The other tag uses up none of these.
  ztc::kernel::FailPoolAllocations(kTag, 1, 2);
  PVOID other = ExAllocatePoolWithTag(NonPagedPool, 8, PoolTag("Othr"));
  PVOID first = ExAllocatePoolWithTag(NonPagedPool, 8, kTag);
  EXPECT_NE(other, nullptr);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(ExAllocatePoolWithTag(NonPagedPool, 8, kTag), nullptr);
  EXPECT_EQ(ExAllocatePoolWithTag(NonPagedPool, 8, kTag), nullptr);
  PVOID after = ExAllocatePoolWithTag(NonPagedPool, 8, kTag);
  EXPECT_NE(after, nullptr);
  ExFreePoolWithTag(other, PoolTag("Othr"));
  ExFreePoolWithTag(first, kTag);
  ExFreePoolWithTag(after, kTag);
}

TEST_F(PoolTest, LookasideReusesEntriesUpToItsDepth) {
  NPAGED_LOOKASIDE_LIST list;
  // Entries are 16 bytes and the depth is 2, so of three freed entries the list keeps two.
  ExInitializeNPagedLookasideList(&list, nullptr, nullptr, 0, 16, PoolTag("VRD2"), 2);
  PVOID entries[3];
  for (auto& entry : entries) entry = ExAllocateFromNPagedLookasideList(&list);
  EXPECT_EQ(ztc::kernel::OutstandingPoolBlocks(PoolTag("VRD2")), 3u);
  for (auto& entry : entries) ExFreeToNPagedLookasideList(&list, entry);
  EXPECT_EQ(ztc::kernel::OutstandingPoolBlocks(PoolTag("VRD2")), 2u);  // the third went back to the pool
  PVOID again = ExAllocateFromNPagedLookasideList(&list);
  // Either kept entry may come back first; the test doesn't fix the order of reuse.
  EXPECT_TRUE(again == entries[0] || again == entries[1]);
  // With nothing let through first, any request that reaches the pool now fails.
  ztc::kernel::FailPoolAllocations(PoolTag("VRD2"), 0, 10);
  PVOID kept = ExAllocateFromNPagedLookasideList(&list);  // a kept entry needs no pool
  EXPECT_NE(kept, nullptr);
  EXPECT_EQ(ExAllocateFromNPagedLookasideList(&list), nullptr);  // now the pool refuses
  ztc::kernel::ClearPoolFailures();
  // This entry returns to the list, and deleting the list gives it back to the pool, which leaves
  // only kept outstanding.
  ExFreeToNPagedLookasideList(&list, again);
  ExDeleteNPagedLookasideList(&list);
  EXPECT_EQ(ztc::kernel::OutstandingPoolBlocks(PoolTag("VRD2")), 1u);  // the one still taken
  ExFreePoolWithTag(kept, PoolTag("VRD2"));
}

TEST(PoolDeathTest, FreeWithAnotherTagStopsTheKernel) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The statement runs in a child process, so the block it allocates never shows in this process's
  // counts.
  EXPECT_DEATH(
      {
        PVOID block = ExAllocatePoolWithTag(NonPagedPool, 8, kTag);
        ExFreePoolWithTag(block, PoolTag("Othr"));
      },
      "kernel stop");
}

}  // namespace
