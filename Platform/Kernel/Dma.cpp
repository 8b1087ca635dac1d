/*
 * Hands out adapters for bus-master devices, whose function table allocates and frees buffers
 * shared by host and device. Each buffer is page-aligned process memory entered in the bus-address
 * map, and an atomic counter follows the buffers outstanding over all adapters.
 */
#include "Platform/Kernel/Dma.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "Platform/Kernel/BusAddressMap.h"
#include "Platform/Kernel/Pool.h"

namespace {

constexpr ULONG kAdapterTag = ztc::kernel::PoolTag("DmaA");
std::atomic<SIZE_T> commonBuffers{0};

void PutAdapter(PDMA_ADAPTER adapter) {
  ExFreePoolWithTag(adapter, kAdapterTag);
}

PVOID AllocateCommon(PDMA_ADAPTER, ULONG length, PPHYSICAL_ADDRESS logicalAddress, BOOLEAN) {
  if (length == 0 || logicalAddress == nullptr) return nullptr;
  // aligned_alloc wants a multiple of the alignment, so 5000 bytes become two pages, 8192. The map
  // below is still given the requested length.
  void* memory = std::aligned_alloc(PAGE_SIZE, (length + PAGE_SIZE - 1) / PAGE_SIZE * PAGE_SIZE);
  if (memory == nullptr) return nullptr;
  const std::uint64_t bus = ztc::kernel::BusAddressMap::Instance().Map(memory, length);
  if (bus == 0) {
    std::free(memory);
    return nullptr;
  }
  logicalAddress->QuadPart = static_cast<LONGLONG>(bus);
  ++commonBuffers;
  return memory;
}

void FreeCommon(PDMA_ADAPTER, ULONG, PHYSICAL_ADDRESS logicalAddress, PVOID virtualAddress, BOOLEAN) {
  if (virtualAddress == nullptr) return;
  // Unmapping comes first because it waits for device accesses in flight; freeing earlier would
  // let them touch released memory.
  ztc::kernel::BusAddressMap::Instance().Unmap(static_cast<std::uint64_t>(logicalAddress.QuadPart));
  std::free(virtualAddress);
  --commonBuffers;
}

struct AdapterBlock {
  DMA_ADAPTER adapter;
  DMA_OPERATIONS operations;
};

}  // namespace

PDMA_ADAPTER IoGetDmaAdapter(PDEVICE_OBJECT, PDEVICE_DESCRIPTION description, PULONG numberOfMapRegisters) {
  if (description == nullptr || !description->Master || numberOfMapRegisters == nullptr) return nullptr;
  auto* block =
      static_cast<AdapterBlock*>(ExAllocatePoolWithTag(NonPagedPool, sizeof(AdapterBlock), kAdapterTag));
  if (block == nullptr) return nullptr;
  block->operations = DMA_OPERATIONS{sizeof(DMA_OPERATIONS), PutAdapter, AllocateCommon, FreeCommon};
  // The adapter points into its own block and is the block's first member, so PutAdapter frees
  // both parts through the adapter pointer.
  block->adapter = DMA_ADAPTER{1, sizeof(DMA_ADAPTER), &block->operations};
  *numberOfMapRegisters = description->MaximumLength / PAGE_SIZE + 1;
  static_assert(offsetof(AdapterBlock, adapter) == 0);
  return &block->adapter;
}

namespace ztc::kernel {
SIZE_T OutstandingCommonBuffers() {
  return commonBuffers.load();
}
}  // namespace ztc::kernel
