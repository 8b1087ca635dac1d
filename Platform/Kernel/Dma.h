#pragma once
// The DMA adapter of a bus-master device and its common buffers (memory that host and device share, entered
// in the bus-address map).

#include "Platform/Kernel/IoManager.h"

enum DMA_WIDTH { Width8Bits = 0, Width16Bits = 1, Width32Bits = 2 };
enum DMA_SPEED { Compatible = 0, TypeA = 1, TypeB = 2, TypeC = 3 };

inline constexpr ULONG DEVICE_DESCRIPTION_VERSION = 0;
inline constexpr ULONG DEVICE_DESCRIPTION_VERSION1 = 1;
inline constexpr ULONG DEVICE_DESCRIPTION_VERSION2 = 2;
inline constexpr ULONG PAGE_SIZE = 4096;

struct DEVICE_DESCRIPTION {
  ULONG Version;
  BOOLEAN Master;
  BOOLEAN ScatterGather;
  BOOLEAN DemandMode;
  BOOLEAN AutoInitialize;
  BOOLEAN Dma32BitAddresses;
  BOOLEAN IgnoreCount;
  BOOLEAN Reserved1;
  BOOLEAN Dma64BitAddresses;
  ULONG BusNumber;
  ULONG DmaChannel;
  INTERFACE_TYPE InterfaceType;
  DMA_WIDTH DmaWidth;
  DMA_SPEED DmaSpeed;
  ULONG MaximumLength;
  ULONG DmaPort;
};
using PDEVICE_DESCRIPTION = DEVICE_DESCRIPTION*;

struct DMA_ADAPTER;
using PDMA_ADAPTER = DMA_ADAPTER*;

using PPUT_DMA_ADAPTER = void (*)(PDMA_ADAPTER adapter);
// Cached or not, the buffer is plain process memory; *logicalAddress is its bus address.
using PALLOCATE_COMMON_BUFFER = PVOID (*)(PDMA_ADAPTER adapter, ULONG length,
                                          PPHYSICAL_ADDRESS logicalAddress, BOOLEAN cacheEnabled);
using PFREE_COMMON_BUFFER = void (*)(PDMA_ADAPTER adapter, ULONG length, PHYSICAL_ADDRESS logicalAddress,
                                     PVOID virtualAddress, BOOLEAN cacheEnabled);

struct DMA_OPERATIONS {
  ULONG Size;
  PPUT_DMA_ADAPTER PutDmaAdapter;
  PALLOCATE_COMMON_BUFFER AllocateCommonBuffer;
  PFREE_COMMON_BUFFER FreeCommonBuffer;
};
using PDMA_OPERATIONS = DMA_OPERATIONS*;

struct DMA_ADAPTER {
  USHORT Version;
  USHORT Size;
  PDMA_OPERATIONS DmaOperations;
};

// A bus-master adapter for the device: null when the description is not a 32-bit bus master or the pool
// refuses. *numberOfMapRegisters := MaximumLength / PAGE_SIZE + 1.
PDMA_ADAPTER IoGetDmaAdapter(PDEVICE_OBJECT physicalDeviceObject, PDEVICE_DESCRIPTION deviceDescription,
                             PULONG numberOfMapRegisters);

namespace ztc::kernel {
// Common buffers still allocated (for leak checks in tests).
SIZE_T OutstandingCommonBuffers();
}  // namespace ztc::kernel
