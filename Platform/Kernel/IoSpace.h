#pragma once
// Device memory mapped into system space, and register access.
//
// MmMapIoSpace returns an address in a reserved, inaccessible range of the process; each register accessor
// looks the address up and calls the simulated device's register read or write for its window and offset, so
// nothing ever dereferences a mapped address (a stray dereference faults at once). An access to an address
// outside every mapping stops the kernel.

#include "Platform/Kernel/KernelTypes.h"

enum MEMORY_CACHING_TYPE { MmNonCached = 0, MmCached = 1, MmWriteCombined = 2 };

// physicalAddress must lie in a memory resource of a started device (the raw or translated list gives it).
// Null when it does not, or when the range runs past the device window.
PVOID MmMapIoSpace(PHYSICAL_ADDRESS physicalAddress, SIZE_T numberOfBytes, MEMORY_CACHING_TYPE cacheType);
void MmUnmapIoSpace(PVOID baseAddress, SIZE_T numberOfBytes);

UCHAR READ_REGISTER_UCHAR(volatile UCHAR* registerAddress);
USHORT READ_REGISTER_USHORT(volatile USHORT* registerAddress);
ULONG READ_REGISTER_ULONG(volatile ULONG* registerAddress);
void WRITE_REGISTER_UCHAR(volatile UCHAR* registerAddress, UCHAR value);
void WRITE_REGISTER_USHORT(volatile USHORT* registerAddress, USHORT value);
void WRITE_REGISTER_ULONG(volatile ULONG* registerAddress, ULONG value);
void READ_REGISTER_BUFFER_ULONG(volatile ULONG* registerAddress, PULONG buffer, ULONG count);
void WRITE_REGISTER_BUFFER_ULONG(volatile ULONG* registerAddress, PULONG buffer, ULONG count);
