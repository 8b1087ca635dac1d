/*
 * Puts a 16-byte header in front of every pool block, which the free path uses to check the block
 * and its tag. One mutex guards both the per-tag counts and the failure injection. Lookaside lists
 * sit on top: each keeps freed entries under its own spin lock and goes to its callbacks or the
 * pool when it is empty or full. Entries kept for reuse still count as outstanding if they came
 * from the pool.
 */
#include "Platform/Kernel/Pool.h"

#include <cstdlib>
#include <map>
#include <mutex>

namespace {

constexpr ULONG kLiveMagic = 0x6C6F6F50;  // "Pool"
constexpr ULONG kBadPoolCaller = 0xC2;
constexpr ULONG kDefaultTag = ztc::kernel::PoolTag("None");

// Exactly 16 bytes, so the caller's memory right behind it keeps the 16-byte alignment.
struct alignas(16) BlockHeader {
  ULONG tag;
  ULONG magic;
  SIZE_T size;
};
static_assert(sizeof(BlockHeader) == 16);

struct PoolState {
  std::mutex mutex;  // guards every member
  // Blocks per tag; a tag is erased when its count falls to zero.
  std::map<ULONG, SIZE_T> outstanding;
  ULONG failTag = 0;
  ULONG failSkip = 0;
  ULONG failCount = 0;
};

PoolState& State() {
  static PoolState* state = new PoolState;  // blocks may be freed during process exit
  return *state;
}

// True when this allocation is to fail; counts the allocation against the injection.
bool InjectFailure(ULONG tag) {
  // The caller must hold the mutex; taking it here again would deadlock, as std::mutex is not
  // recursive.
  auto& state = State();
  if (state.failCount == 0 || (state.failTag != 0 && state.failTag != tag)) return false;
  // With skip 2 and count 1, the first two matching allocations succeed, the third fails and the
  // fourth succeeds again. Allocations with another tag use up neither counter.
  if (state.failSkip > 0) {
    --state.failSkip;
    return false;
  }
  --state.failCount;
  return true;
}

}  // namespace

PVOID ExAllocatePoolWithTag(POOL_TYPE, SIZE_T numberOfBytes, ULONG tag) {
  auto& state = State();
  {
    std::lock_guard lock(state.mutex);
    if (InjectFailure(tag)) return nullptr;
  }
  // Rounds up because aligned_alloc wants a multiple of the alignment: 20 bytes give (16 + 20 +
  // 15) / 16 * 16 = 48.
  void* raw = std::aligned_alloc(16, (sizeof(BlockHeader) + numberOfBytes + 15) / 16 * 16);
  if (raw == nullptr) return nullptr;
  auto* header = static_cast<BlockHeader*>(raw);
  header->tag = tag;
  header->magic = kLiveMagic;
  header->size = numberOfBytes;
  {
    std::lock_guard lock(state.mutex);
    // Counted only once the memory exists, so failed allocations never show up as outstanding.
    ++state.outstanding[tag];
  }
  return header + 1;
}

PVOID ExAllocatePool(POOL_TYPE poolType, SIZE_T numberOfBytes) {
  return ExAllocatePoolWithTag(poolType, numberOfBytes, kDefaultTag);
}

void ExFreePoolWithTag(PVOID block, ULONG tag) {
  if (block == nullptr) KeBugCheckEx(kBadPoolCaller, 0, 0, 0, 0);
  auto* header = static_cast<BlockHeader*>(block) - 1;
  if (header->magic != kLiveMagic) KeBugCheckEx(kBadPoolCaller, reinterpret_cast<ULONG_PTR>(block), 1, 0, 0);
  // Tag 0 skips the comparison, which is how ExFreePool frees a block of any tag.
  if (tag != 0 && header->tag != tag) {
    KeBugCheckEx(kBadPoolCaller, reinterpret_cast<ULONG_PTR>(block), header->tag, tag, 2);
  }
  header->magic = 0;
  {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    auto found = state.outstanding.find(header->tag);
    if (found != state.outstanding.end() && found->second > 0 && --found->second == 0) {
      state.outstanding.erase(found);
    }
  }
  std::free(header);
}

void ExFreePool(PVOID block) {
  ExFreePoolWithTag(block, 0);
}

void ExInitializeNPagedLookasideList(PNPAGED_LOOKASIDE_LIST lookaside, PALLOCATE_FUNCTION allocate,
                                     PFREE_FUNCTION free, ULONG, SIZE_T size, ULONG tag, USHORT depth) {
  // A kept entry stores the link to the next one in its first word, so it must have room for a
  // pointer.
  lookaside->Size = size < sizeof(PVOID) ? sizeof(PVOID) : size;
  lookaside->Tag = tag;
  lookaside->Depth = depth;
  lookaside->Allocate = allocate;
  lookaside->Free = free;
  KeInitializeSpinLock(&lookaside->Lock);
  lookaside->FreeList = nullptr;
  lookaside->FreeCount = 0;
}

namespace {

// Counterpart of the allocation fallback: a custom Free must accept whatever the list's allocation
// path returns.
void ReleaseEntry(PNPAGED_LOOKASIDE_LIST lookaside, PVOID entry) {
  if (lookaside->Free != nullptr) {
    lookaside->Free(entry);
  } else {
    ExFreePoolWithTag(entry, lookaside->Tag);
  }
}

}  // namespace

void ExDeleteNPagedLookasideList(PNPAGED_LOOKASIDE_LIST lookaside) {
  KIRQL irql;
  KeAcquireSpinLock(&lookaside->Lock, &irql);
  // Detaches the whole chain under the lock and frees it afterwards, so Free runs without the spin
  // lock held.
  PVOID entry = lookaside->FreeList;
  lookaside->FreeList = nullptr;
  lookaside->FreeCount = 0;
  KeReleaseSpinLock(&lookaside->Lock, irql);
  while (entry != nullptr) {
    // Read the link first; after ReleaseEntry the entry's memory is gone.
    PVOID next = *static_cast<PVOID*>(entry);
    ReleaseEntry(lookaside, entry);
    entry = next;
  }
}

PVOID ExAllocateFromNPagedLookasideList(PNPAGED_LOOKASIDE_LIST lookaside) {
  KIRQL irql;
  KeAcquireSpinLock(&lookaside->Lock, &irql);
  PVOID entry = lookaside->FreeList;
  if (entry != nullptr) {
    lookaside->FreeList = *static_cast<PVOID*>(entry);
    --lookaside->FreeCount;
  }
  KeReleaseSpinLock(&lookaside->Lock, irql);
  if (entry != nullptr) return entry;
  // Reached with the lock released; the result may be null, as for any pool allocation.
  return lookaside->Allocate != nullptr
             ? lookaside->Allocate(NonPagedPool, lookaside->Size, lookaside->Tag)
             : ExAllocatePoolWithTag(NonPagedPool, lookaside->Size, lookaside->Tag);
}

void ExFreeToNPagedLookasideList(PNPAGED_LOOKASIDE_LIST lookaside, PVOID entry) {
  KIRQL irql;
  KeAcquireSpinLock(&lookaside->Lock, &irql);
  // With Depth 2 and two entries kept, a third goes to ReleaseEntry; with Depth 0 nothing is kept.
  // Keeping an entry overwrites its first word.
  if (lookaside->FreeCount < lookaside->Depth) {
    *static_cast<PVOID*>(entry) = lookaside->FreeList;
    lookaside->FreeList = entry;
    ++lookaside->FreeCount;
    // Null marks the entry as kept, so it is not released below.
    entry = nullptr;
  }
  KeReleaseSpinLock(&lookaside->Lock, irql);
  if (entry != nullptr) ReleaseEntry(lookaside, entry);
}

namespace ztc::kernel {

void FailPoolAllocations(ULONG tag, ULONG skip, ULONG count) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  state.failTag = tag;
  state.failSkip = skip;
  state.failCount = count;
}

void ClearPoolFailures() {
  FailPoolAllocations(0, 0, 0);
}

SIZE_T OutstandingPoolBlocks(ULONG tag) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  if (tag != 0) {
    auto found = state.outstanding.find(tag);
    return found == state.outstanding.end() ? 0 : found->second;
  }
  SIZE_T total = 0;
  for (const auto& [_, count] : state.outstanding) total += count;
  return total;
}

}  // namespace ztc::kernel
