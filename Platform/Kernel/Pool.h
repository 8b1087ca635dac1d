#pragma once
// Tagged pool and non-paged lookaside lists, with a failure switch and per-tag counts for tests.

#include <cstddef>

#include "Platform/Kernel/Irql.h"

enum POOL_TYPE { NonPagedPool = 0, PagedPool = 1, NonPagedPoolMustSucceed = 2, NonPagedPoolCacheAligned = 4 };

// Blocks are 16-byte aligned and hold garbage, as on Windows. Null on failure (injected or real).
PVOID ExAllocatePoolWithTag(POOL_TYPE poolType, SIZE_T numberOfBytes, ULONG tag);
PVOID ExAllocatePool(POOL_TYPE poolType, SIZE_T numberOfBytes);
// A block freed with another tag than it was allocated with, or freed twice, stops the kernel.
void ExFreePoolWithTag(PVOID block, ULONG tag);
void ExFreePool(PVOID block);

using PALLOCATE_FUNCTION = PVOID (*)(POOL_TYPE poolType, SIZE_T numberOfBytes, ULONG tag);
using PFREE_FUNCTION = void (*)(PVOID buffer);

struct NPAGED_LOOKASIDE_LIST {
  SIZE_T Size;
  ULONG Tag;
  USHORT Depth;  // most entries kept for reuse
  PALLOCATE_FUNCTION Allocate;
  PFREE_FUNCTION Free;
  KSPIN_LOCK Lock;
  PVOID FreeList;  // entries kept for reuse, linked through their first word
  USHORT FreeCount;
};
using PNPAGED_LOOKASIDE_LIST = NPAGED_LOOKASIDE_LIST*;

// allocate and free may be null (pool with the list's tag).
void ExInitializeNPagedLookasideList(PNPAGED_LOOKASIDE_LIST lookaside, PALLOCATE_FUNCTION allocate,
                                     PFREE_FUNCTION free, ULONG flags, SIZE_T size, ULONG tag, USHORT depth);
// Frees every entry kept for reuse.
void ExDeleteNPagedLookasideList(PNPAGED_LOOKASIDE_LIST lookaside);
PVOID ExAllocateFromNPagedLookasideList(PNPAGED_LOOKASIDE_LIST lookaside);
void ExFreeToNPagedLookasideList(PNPAGED_LOOKASIDE_LIST lookaside, PVOID entry);

namespace ztc::kernel {

// A tag as written in source: 'KsOA' reads "KsOA" (first character in the low byte), as pool tags are shown.
constexpr ULONG PoolTag(const char (&text)[5]) {
  return static_cast<ULONG>(static_cast<UCHAR>(text[0])) |
         static_cast<ULONG>(static_cast<UCHAR>(text[1])) << 8 |
         static_cast<ULONG>(static_cast<UCHAR>(text[2])) << 16 |
         static_cast<ULONG>(static_cast<UCHAR>(text[3])) << 24;
}

// Failure injection: the next `skip` allocations with the tag (0: any tag) succeed, then `count` fail.
void FailPoolAllocations(ULONG tag, ULONG skip, ULONG count);
void ClearPoolFailures();
// Blocks allocated and not yet freed with the tag (0: all tags).
SIZE_T OutstandingPoolBlocks(ULONG tag);

}  // namespace ztc::kernel
