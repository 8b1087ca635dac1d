#pragma once
// The kernel-streaming class driver's calls.

#include "Platform/Streaming/KsTypes.h"

// Makes the driver a kernel-streaming driver: AddDevice and PnP dispatch go through the class driver, which
// builds a device from the descriptor and, at start, the filter factories of its filter descriptors.
NTSTATUS KsInitializeDriver(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPath,
                            const KSDEVICE_DESCRIPTOR* descriptor);

// Object bags: every item is freed with its free routine (ExFreePool when null) when the object goes.
NTSTATUS KsAddItemToObjectBag(KSOBJECT_BAG bag, PVOID item, PFNKSFREE free);
// Returns how many references the bag still holds (0: the item was freed when free is TRUE).
ULONG KsRemoveItemFromObjectBag(KSOBJECT_BAG bag, PVOID item, BOOLEAN free);

PKSDEVICE KsFilterGetDevice(PKSFILTER filter);
PKSDEVICE KsPinGetDevice(PKSPIN pin);
PKSFILTER KsPinGetParentFilter(PKSPIN pin);
PKSFILTER KsGetFilterFromIrp(PIRP irp);
PKSPIN KsGetPinFromIrp(PIRP irp);
PKSDEVICE KsGetDeviceForDeviceObject(PDEVICE_OBJECT functionalDeviceObject);
// The filter's control mutex: held by the class driver around state changes, creates and closes.
void KsFilterAcquireControl(PKSFILTER filter);
void KsFilterReleaseControl(PKSFILTER filter);
ULONG KsFilterGetChildPinCount(PKSFILTER filter, ULONG pinId);
PKSPIN KsFilterGetFirstChildPin(PKSFILTER filter, ULONG pinId);
PKSPIN KsPinGetNextSiblingPin(PKSPIN pin);

// The adapter whose bus addresses the pins' mappings carry.
void KsDeviceRegisterAdapterObject(PKSDEVICE device, PDMA_ADAPTER adapter, ULONG maxMappingsByteCount,
                                   ULONG mappingTableStride);

// Stream pointers. The leading edge is the pin's one stream pointer at the oldest frame not yet passed; null
// when no frame is there. Clones keep their frame from completing until they are deleted; frames complete
// (go back to the class driver) in queue order.
PKSSTREAM_POINTER KsPinGetLeadingEdgeStreamPointer(PKSPIN pin, KSSTREAM_POINTER_STATE state);
PKSSTREAM_POINTER KsPinGetTrailingEdgeStreamPointer(PKSPIN pin, KSSTREAM_POINTER_STATE state);
NTSTATUS KsStreamPointerLock(PKSSTREAM_POINTER streamPointer);
void KsStreamPointerUnlock(PKSSTREAM_POINTER streamPointer, BOOLEAN eject);
// Advances the (leading-edge) pointer; at the end of a frame, or with eject, it moves to the next frame.
// STATUS_DEVICE_NOT_READY when no frame follows: the pointer is then unlocked.
NTSTATUS KsStreamPointerAdvanceOffsets(PKSSTREAM_POINTER streamPointer, ULONG inUsed, ULONG outUsed,
                                       BOOLEAN eject);
NTSTATUS KsStreamPointerAdvanceOffsetsAndUnlock(PKSSTREAM_POINTER streamPointer, ULONG inUsed, ULONG outUsed,
                                                BOOLEAN eject);
NTSTATUS KsStreamPointerAdvance(PKSSTREAM_POINTER streamPointer);
// A clone of the pointer's position with a zeroed context area of contextSize bytes.
NTSTATUS KsStreamPointerClone(PKSSTREAM_POINTER streamPointer, PFNKSSTREAMPOINTER cancelCallback,
                              ULONG contextSize, PKSSTREAM_POINTER* cloneStreamPointer);
// Deletes a clone (its frame completes when nothing else holds it).
void KsStreamPointerDelete(PKSSTREAM_POINTER streamPointer);
PKSSTREAM_POINTER KsPinGetFirstCloneStreamPointer(PKSPIN pin);
PKSSTREAM_POINTER KsStreamPointerGetNextClone(PKSSTREAM_POINTER streamPointer);

// And-gates and processing.
PKSGATE KsPinGetAndGate(PKSPIN pin);
void KsGateTurnInputOn(PKSGATE gate);
void KsGateTurnInputOff(PKSGATE gate);
void KsPinAttemptProcessing(PKSPIN pin, BOOLEAN asynchronous);
void KsFilterAttemptProcessing(PKSFILTER filter, BOOLEAN asynchronous);
PKSGATE KsFilterGetAndGate(PKSFILTER filter);
