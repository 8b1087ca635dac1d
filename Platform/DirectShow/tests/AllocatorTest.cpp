/*
 * Checks the sample allocator's life cycle: set properties, commit, hand out buffers, decommit.
 * The blocking tests use a pool of a single buffer, so that one held sample is enough to make a
 * second thread wait in GetBuffer. That thread is then woken either by the sample's return or by
 * Decommit, and the two must give different results.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Platform/DirectShow/CMemAllocator.h"

namespace {

// Size before commit is the required order, since Commit fails while no size is set. The caller
// owns the returned reference and releases it.
IMemAllocator* Committed(LONG buffers, LONG size, LONG align = 1) {
  IMemAllocator* allocator = nullptr;
  EXPECT_EQ(CMemAllocator::Create(&allocator), S_OK);
  ALLOCATOR_PROPERTIES request{buffers, size, align, 0}, actual{};
  EXPECT_EQ(allocator->SetProperties(&request, &actual), S_OK);
  EXPECT_EQ(allocator->Commit(), S_OK);
  return allocator;
}

TEST(Allocator, GetBlocksUntilABufferComesBack) {
  IMemAllocator* allocator = Committed(1, 100);
  IMediaSample* first = nullptr;
  ASSERT_EQ(allocator->GetBuffer(&first, nullptr, nullptr, 0), S_OK);
  IMediaSample* none = nullptr;
  EXPECT_EQ(allocator->GetBuffer(&none, nullptr, nullptr, AM_GBF_NOWAIT), VFW_E_TIMEOUT);

  std::atomic<bool> got{false};
  std::thread waiter([&] {
    IMediaSample* second = nullptr;
    EXPECT_EQ(allocator->GetBuffer(&second, nullptr, nullptr, 0), S_OK);
    got = true;
    // A returned sample comes back clean.
    EXPECT_EQ(second->IsDiscontinuity(), S_FALSE);
    // The length is back at the full 100 bytes, although 3 was set on the same buffer before its
    // release.
    EXPECT_EQ(second->GetActualDataLength(), 100);
    second->Release();
  });
  first->SetDiscontinuity(TRUE);
  first->SetActualDataLength(3);
  // Holds however the threads are scheduled, because the only buffer is still out.
  EXPECT_FALSE(got);
  first->Release();
  waiter.join();
  EXPECT_TRUE(got);
  allocator->Decommit();
  allocator->Release();
}

TEST(Allocator, DecommitFailsWaitingGetsAndKeepsOutstandingBuffersValid) {
  IMemAllocator* allocator = Committed(1, 16);
  IMediaSample* held = nullptr;
  ASSERT_EQ(allocator->GetBuffer(&held, nullptr, nullptr, 0), S_OK);
  std::thread waiter([&] {
    IMediaSample* sample = nullptr;
    EXPECT_EQ(allocator->GetBuffer(&sample, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
    EXPECT_EQ(sample, nullptr);
  });
  // Gives the waiter time to block inside GetBuffer. If it comes later, it meets a decommitted
  // allocator and must get the same error.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(allocator->Decommit(), S_OK);
  waiter.join();
  // The held buffer is still usable, and the allocator lives until it returns.
  BYTE* data = nullptr;
  held->GetPointer(&data);
  // Index 15 is the last byte of the 16-byte buffer.
  data[15] = 0x5A;
  ALLOCATOR_PROPERTIES request{2, 32, 1, 0}, actual{};
  EXPECT_EQ(allocator->SetProperties(&request, &actual), VFW_E_BUFFERS_OUTSTANDING);
  allocator->Release();
  held->Release();
}

TEST(Allocator, PropertiesAreCheckedAndAligned) {
  IMemAllocator* allocator = nullptr;
  ASSERT_EQ(CMemAllocator::Create(&allocator), S_OK);
  ALLOCATOR_PROPERTIES actual{};
  ALLOCATOR_PROPERTIES badAlign{1, 10, 3, 0};
  EXPECT_EQ(allocator->SetProperties(&badAlign, &actual), VFW_E_BADALIGN);
  // The refused request has left no size behind, so there is nothing to commit.
  EXPECT_EQ(allocator->Commit(), VFW_E_SIZENOTSET);
  ALLOCATOR_PROPERTIES aligned{2, 10, 16, 0};
  EXPECT_EQ(allocator->SetProperties(&aligned, &actual), S_OK);
  // 10 bytes are rounded up to the next multiple of the alignment, 16. That makes 17 the first
  // length that SetActualDataLength must refuse below.
  EXPECT_EQ(actual.cbBuffer, 16);
  ASSERT_EQ(allocator->Commit(), S_OK);
  EXPECT_EQ(allocator->SetProperties(&aligned, &actual), VFW_E_ALREADY_COMMITTED);
  IMediaSample* sample = nullptr;
  ASSERT_EQ(allocator->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 16, 0u);
  EXPECT_EQ(sample->SetActualDataLength(17), VFW_E_BUFFER_OVERFLOW);
  REFERENCE_TIME start = 5, stop = 9, s = 0, e = 0;
  EXPECT_EQ(sample->GetTime(&s, &e), VFW_E_SAMPLE_TIME_NOT_SET);
  sample->SetTime(&start, &stop);
  EXPECT_EQ(sample->GetTime(&s, &e), S_OK);
  EXPECT_EQ(e, 9);
  sample->Release();
  allocator->Decommit();
  allocator->Release();
}

}  // namespace
