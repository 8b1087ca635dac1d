// A stream driver of a few dozen lines for the class driver tests: one filter with one output pin and one
// property set, on a device with two register windows, an interrupt and a DMA adapter. Even frames are
// completed by a worker thread, odd ones by the device's DMA, its interrupt and a DPC.

#include <cstring>
#include <new>

#include "Platform/Kernel/Kernel.h"
#include "Platform/Streaming/Streaming.h"
#include "Platform/Streaming/tests/TestStreamDriver.h"

namespace {

// Memory allocated with this tag is freed with the same tag in Free.
constexpr ULONG kTag = ztc::kernel::PoolTag("KsOA");

// Stored in the context area of a clone. PinProcess fills it in, and CompleteOldest uses it to
// find the clones of its path and to work out time and data.
struct CloneContext {
  ULONG sequence;
  ULONG path;  // 1 worker, 2 DMA and DPC
};

// State of one board, created in DeviceAdd and reached through the device's Context. Fields are
// shared between the worker, the ISR, the DPC and property requests, so the lock named beside a
// field has to be held when it is touched.
struct Device {
  PUCHAR window0 = nullptr;
  PUCHAR window1 = nullptr;
  KInterrupt interrupt;
  KDPC dpc;
  KSystemThread worker;
  // Gets one count for an even frame and one more from DeviceStop to wake the worker for its exit.
  KSemaphore requests{0, 2048};
  bool stop = false;
  PDMA_ADAPTER adapter = nullptr;
  KSPIN_LOCK lock;  // guards pin, sequence and the clone walk of both paths
  PKSPIN pin = nullptr;
  ULONG sequence = 0;
  // Running total of interrupts that Isr accepted. Unlike handedToDpc it is not reset when the DPC
  // takes its share, so a property request can report it.
  ULONG claimed = 0;      // interrupt lock
  ULONG handedToDpc = 0;  // interrupt lock
  // A nonzero value makes the step from acquire to pause fail in PinSetDeviceState.
  ULONG failPause = 0;
  tTestRecord record{};
};

// Valid after DeviceAdd, which sets Context.
Device* DeviceOf(PKSDEVICE device) {
  return static_cast<Device*>(device->Context);
}
Device* DeviceOf(PKSFILTER filter) {
  return DeviceOf(KsFilterGetDevice(filter));
}

// Clean-up routine for the object bag. The Device was built with placement new in pool memory, so
// the destructor is called by hand before the memory goes back.
void Free(PVOID item) {
  static_cast<Device*>(item)->~Device();
  ExFreePoolWithTag(item, kTag);
}

// Completes the oldest clone that the path owns; caller holds the device lock.
void CompleteOldest(Device& device, ULONG path) {
  // Without an open pin there is nothing to complete, so a late semaphore count or DPC ends here.
  if (device.pin == nullptr) return;
  for (PKSSTREAM_POINTER clone = KsPinGetFirstCloneStreamPointer(device.pin); clone != nullptr;
       clone = KsStreamPointerGetNextClone(clone)) {
    auto* context = static_cast<CloneContext*>(clone->Context);
    // Leaves the other path's clones in place. With frames 0, 1 and 2 outstanding, a DPC that
    // comes first skips frame 0 and completes frame 1.
    if (context->path != path) continue;
    if (path == 1)
      std::memset(clone->StreamHeader->Data, static_cast<UCHAR>(context->sequence), kTestDataUsed);
    // On the DMA path the data is already in the frame, so just the header is filled in.
    clone->StreamHeader->DataUsed = kTestDataUsed;
    clone->StreamHeader->TypeSpecificFlags = path;
    clone->StreamHeader->PresentationTime.Time = context->sequence * 1000LL;
    clone->StreamHeader->OptionsFlags = KSSTREAM_HEADER_OPTIONSF_TIMEVALID;
    // Deleting the clone gives up its hold on the frame, so data and header must be finished
    // before. The clone is gone afterwards, which is why the walk stops here instead of asking for
    // the next one.
    KsStreamPointerDelete(clone);
    return;
  }
}

// Thread that completes the even frames, one for a semaphore count.
void Worker(PVOID context) {
  auto& device = *static_cast<Device*>(context);
  for (;;) {
    device.requests.Wait();
    // Checked after waking, because DeviceStop sets the flag and then releases the semaphore. The
    // terminate call does not return.
    if (device.stop) PsTerminateSystemThread(STATUS_SUCCESS);
    KIRQL irql;
    KeAcquireSpinLock(&device.lock, &irql);
    CompleteOldest(device, 1);
    KeReleaseSpinLock(&device.lock, irql);
  }
}

// Claims the interrupt, counts it and leaves the completion to the DPC, since the device lock and
// the stream pointer calls are not for interrupt level.
BOOLEAN Isr(PKINTERRUPT, PVOID context) {
  auto& device = *static_cast<Device*>(context);
  auto* registers = reinterpret_cast<volatile ULONG*>(device.window0);
  // Zero means that the interrupt came from another device on the line; FALSE lets the system ask
  // the next handler.
  if (READ_REGISTER_ULONG(registers) == 0) return FALSE;
  // The pointer counts in ULONGs, so + 2 is byte offset 8 of the window.
  WRITE_REGISTER_ULONG(registers + 2, 1);
  ++device.claimed;
  ++device.handedToDpc;
  // A DPC that is already queued is not queued twice, so the number of DPC runs can be lower than
  // that of interrupts. The counter above makes up for it: two interrupts before the DPC runs give
  // one run with a count of 2.
  KeInsertQueueDpc(&device.dpc, nullptr, nullptr);
  return TRUE;
}

// Argument block for TakeCount, which gets a single context pointer.
struct Take {
  Device* device;
  ULONG count;
};

// Runs under the interrupt lock through Synchronize, so Isr cannot add to the counter between the
// read and the reset and no interrupt is lost.
BOOLEAN TakeCount(PVOID context) {
  auto* take = static_cast<Take*>(context);
  take->count = take->device->handedToDpc;
  take->device->handedToDpc = 0;
  return TRUE;
}

// Completes as many DMA frames as interrupts were counted since the last run.
void Dpc(PKDPC, PVOID context, PVOID, PVOID) {
  auto& device = *static_cast<Device*>(context);
  Take take{&device, 0};
  // The count is fetched before the device lock is taken, so the interrupt lock and the device
  // lock are not held together.
  device.interrupt.Synchronize(TakeCount, &take);
  // A DPC already runs at DISPATCH_LEVEL, so the variant that leaves the IRQL alone is used.
  KeAcquireSpinLockAtDpcLevel(&device.lock);
  for (ULONG i = 0; i < take.count; ++i) CompleteOldest(device, 2);
  KeReleaseSpinLockFromDpcLevel(&device.lock);
}

NTSTATUS DeviceAdd(PKSDEVICE ksDevice) {
  // Non-paged memory is needed because the ISR, the DPC and holders of the spin lock use the
  // structure at raised IRQL.
  void* memory = ExAllocatePoolWithTag(NonPagedPool, sizeof(Device), kTag);
  if (memory == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  auto* device = new (memory) Device;
  KeInitializeSpinLock(&device->lock);
  // Hands ownership to the device's object bag, which calls Free when it is emptied. DeviceStop
  // therefore releases resources but not the structure.
  KsAddItemToObjectBag(ksDevice->Bag, device, Free);
  ksDevice->Context = device;
  return STATUS_SUCCESS;
}

// Maps the register windows, connects the interrupt, obtains the DMA adapter and starts the
// worker. An early return can leave part of this undone, so DeviceStop tests the windows, adapter
// and worker before releasing them.
NTSTATUS DeviceStart(PKSDEVICE ksDevice, PIRP, PCM_RESOURCE_LIST translated, PCM_RESOURCE_LIST) {
  Device& device = *DeviceOf(ksDevice);
  const CM_PARTIAL_RESOURCE_LIST& list = translated->List[0].PartialResourceList;
  // Memory resources are assigned in list order: the first becomes window0, the second window1,
  // and further ones are ignored.
  PUCHAR* windows[] = {&device.window0, &device.window1};
  ULONG mapped = 0;
  for (ULONG i = 0; i < list.Count; ++i) {
    const CM_PARTIAL_RESOURCE_DESCRIPTOR& resource = list.PartialDescriptors[i];
    if (resource.Type == CmResourceTypeMemory && mapped < 2) {
      *windows[mapped++] =
          static_cast<PUCHAR>(MmMapIoSpace(resource.u.Memory.Start, resource.u.Memory.Length, MmNonCached));
    }
  }
  if (device.window0 == nullptr || device.window1 == nullptr) return STATUS_RESOURCE_TYPE_NOT_FOUND;
  // Comes after the mapping because Isr reads window0 as soon as it is called.
  NTSTATUS status = device.interrupt.InitializeFromResource(translated);
  if (NT_SUCCESS(status)) status = device.interrupt.Connect(Isr, &device);
  if (!NT_SUCCESS(status)) return status;
  KeInitializeDpc(&device.dpc, Dpc, &device);
  DEVICE_DESCRIPTION description{};
  description.Master = TRUE;
  description.ScatterGather = TRUE;
  // Keeps DMA addresses below 4 GiB, on which PinProcess relies when it casts a physical address
  // to a ULONG.
  description.Dma32BitAddresses = TRUE;
  description.InterfaceType = PCIBus;
  description.MaximumLength = 0x100000;
  ULONG mapRegisters = 0;
  device.adapter = IoGetDmaAdapter(ksDevice->PhysicalDeviceObject, &description, &mapRegisters);
  if (device.adapter == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  // Gives the class driver the adapter with which it builds the mappings for pins that ask for
  // them. The length is the same 1 MiB as in the description, and the last argument is the size of
  // one mapping entry.
  KsDeviceRegisterAdapterObject(ksDevice, device.adapter, 0x100000, sizeof(KSMAPPING));
  // Cleared before the thread starts; after an earlier stop it would still be true and the new
  // worker would exit at its first wake-up.
  device.stop = false;
  return device.worker.Start(Worker, &device);
}

// Takes the device down in dependency order: first the threads and callbacks that use the
// registers, then the adapter and the windows.
void DeviceStop(PKSDEVICE ksDevice, PIRP) {
  Device& device = *DeviceOf(ksDevice);
  if (device.worker.Started()) {
    // The flag has to be set before the release, or the worker could wake, find it false and go
    // back to waiting.
    device.stop = true;
    device.requests.Release();
    device.worker.Wait();
    device.worker.Release();
  }
  device.interrupt.Disconnect();
  // With the interrupt disconnected no new DPC is queued by Isr. This waits for one still pending,
  // so that it has finished before the resources below go away.
  KeFlushQueuedDpcs();
  if (device.adapter != nullptr) device.adapter->DmaOperations->PutDmaAdapter(device.adapter);
  device.adapter = nullptr;
  // The sizes here have to agree with the window lengths that DeviceStart mapped from the resource
  // list.
  if (device.window0 != nullptr) MmUnmapIoSpace(device.window0, 0x100);
  if (device.window1 != nullptr) MmUnmapIoSpace(device.window1, 0x800);
  // Null pointers keep a repeated stop from unmapping twice and make DeviceStart's check
  // meaningful on a restart.
  device.window0 = device.window1 = nullptr;
}

NTSTATUS DeviceCapabilities(PKSDEVICE, PIRP, PDEVICE_CAPABILITIES capabilities) {
  capabilities->Removable = 0;
  capabilities->UniqueID = 1;
  return STATUS_SUCCESS;
}

// Copies the record under the lock so that a concurrent Set cannot be seen half done. The data
// length is not checked here; the routine relies on the minimum size given in kProperties.
NTSTATUS RecordGet(PIRP irp, PKSIDENTIFIER, PVOID data) {
  Device& device = *DeviceOf(KsGetFilterFromIrp(irp));
  KIRQL irql;
  KeAcquireSpinLock(&device.lock, &irql);
  std::memcpy(data, &device.record, sizeof(tTestRecord));
  KeReleaseSpinLock(&device.lock, irql);
  // Becomes the returned byte count that the caller sees.
  irp->IoStatus.Information = sizeof(tTestRecord);
  return STATUS_SUCCESS;
}

NTSTATUS RecordSet(PIRP irp, PKSIDENTIFIER, PVOID data) {
  Device& device = *DeviceOf(KsGetFilterFromIrp(irp));
  tTestRecord record;
  std::memcpy(&record, data, sizeof(record));
  // The check is made on a local copy before the stored record is touched, so a refused Set
  // changes nothing: 99 is accepted, 100 is not.
  if (record.value >= 100) return STATUS_INVALID_PARAMETER;
  KIRQL irql;
  KeAcquireSpinLock(&device.lock, &irql);
  device.record = record;
  KeReleaseSpinLock(&device.lock, irql);
  return STATUS_SUCCESS;
}

// Takes effect at the pin's next step from acquire to pause and stays until it is set back to 0.
NTSTATUS FailPauseSet(PIRP irp, PKSIDENTIFIER, PVOID data) {
  DeviceOf(KsGetFilterFromIrp(irp))->failPause = *static_cast<ULONG*>(data);
  return STATUS_SUCCESS;
}

NTSTATUS DoubledGet(PIRP irp, PKSIDENTIFIER request, PVOID data) {
  ULONG instance;
  // The instance value follows the KSPROPERTY in the request. It is there because kProperties
  // demands sizeof(KSPROPERTY) + sizeof(ULONG) as the minimum request. An instance of 21 gives 42.
  std::memcpy(&instance, reinterpret_cast<PUCHAR>(request) + sizeof(KSPROPERTY), sizeof(instance));
  *static_cast<ULONG*>(data) = instance * 2;
  irp->IoStatus.Information = sizeof(ULONG);
  return STATUS_SUCCESS;
}

NTSTATUS InterruptsGet(PIRP irp, PKSIDENTIFIER, PVOID data) {
  Device& device = *DeviceOf(KsGetFilterFromIrp(irp));
  struct Read {
    Device* device;
    ULONG value;
  } read{&device, 0};
  // Isr changes claimed, so it is read under the interrupt lock. The lambda captures nothing, as
  // it must convert to a plain function pointer; input and result travel through Read.
  device.interrupt.Synchronize(
      [](PVOID c) -> BOOLEAN {
        auto* r = static_cast<Read*>(c);
        r->value = r->device->claimed;
        return TRUE;
      },
      &read);
  *static_cast<ULONG*>(data) = read.value;
  irp->IoStatus.Information = sizeof(ULONG);
  return STATUS_SUCCESS;
}

// An entry gives the id, the get handler, the minimum request size, the minimum data size and the
// set handler. A null handler means that the direction is not supported, so the handlers
// themselves can do without size checks.
const KSPROPERTY_ITEM kProperties[] = {
    {KSPROPERTY_TEST_RECORD, RecordGet, sizeof(KSPROPERTY), sizeof(tTestRecord), RecordSet, nullptr, 0,
     nullptr, nullptr, 0},
    {KSPROPERTY_TEST_FAILPAUSE, nullptr, sizeof(KSPROPERTY), sizeof(ULONG), FailPauseSet, nullptr, 0, nullptr,
     nullptr, 0},
    {KSPROPERTY_TEST_DOUBLED, DoubledGet, sizeof(KSPROPERTY) + sizeof(ULONG), sizeof(ULONG), nullptr, nullptr,
     0, nullptr, nullptr, 0},
    {KSPROPERTY_TEST_INTERRUPTS, InterruptsGet, sizeof(KSPROPERTY), sizeof(ULONG), nullptr, nullptr, 0,
     nullptr, nullptr, 0},
};
// The 4 is the number of entries in kProperties and has to change with it.
const KSPROPERTY_SET kPropertySets[] = {{&KSPROPSETID_TestBoard, 4, kProperties, 0, nullptr}};
const KSAUTOMATION_TABLE kFilterAutomation = {
    1, sizeof(KSPROPERTY_ITEM), kPropertySets, 0, 0, nullptr, 0, 0, nullptr};

// Makes the pin known to both completion paths and restarts the numbering, so the first frame of a
// new pin has sequence 0 and time 0.
NTSTATUS PinCreate(PKSPIN pin, PIRP) {
  pin->StreamHeaderSize = sizeof(KSSTREAM_HEADER) + 56;
  Device& device = *static_cast<Device*>(KsPinGetDevice(pin)->Context);
  KIRQL irql;
  KeAcquireSpinLock(&device.lock, &irql);
  device.pin = pin;
  device.sequence = 0;
  KeReleaseSpinLock(&device.lock, irql);
  return STATUS_SUCCESS;
}

// Taking the lock waits for a completion in progress; after that, CompleteOldest finds no pin and
// returns.
NTSTATUS PinClose(PKSPIN pin, PIRP) {
  Device& device = *static_cast<Device*>(KsPinGetDevice(pin)->Context);
  KIRQL irql;
  KeAcquireSpinLock(&device.lock, &irql);
  device.pin = nullptr;
  KeReleaseSpinLock(&device.lock, irql);
  return STATUS_SUCCESS;
}

// Clones the leading edge frame, hands the clone to one of the two paths and moves on. The clone
// keeps the frame from completing until its path deletes it, so several frames can be in flight
// and still leave the queue in order.
NTSTATUS PinProcess(PKSPIN pin) {
  Device& device = *static_cast<Device*>(KsPinGetDevice(pin)->Context);
  PKSSTREAM_POINTER leading = KsPinGetLeadingEdgeStreamPointer(pin, KSSTREAM_POINTER_STATE_LOCKED);
  // No frame is queued; processing pauses until it is triggered again.
  if (leading == nullptr) return STATUS_PENDING;
  PKSSTREAM_POINTER clone = nullptr;
  if (!NT_SUCCESS(KsStreamPointerClone(leading, nullptr, sizeof(CloneContext), &clone))) {
    // The pointer is unlocked without ejecting the frame, so the same frame is tried again later
    // and no sequence number is used up.
    KsStreamPointerUnlock(leading, FALSE);
    return STATUS_PENDING;
  }
  auto* context = static_cast<CloneContext*>(clone->Context);
  KIRQL irql;
  KeAcquireSpinLock(&device.lock, &irql);
  // Number and path are set before the work is handed over below, since the worker or the DPC
  // looks for its clone by path.
  context->sequence = device.sequence++;
  context->path = context->sequence % 2 == 0 ? 1 : 2;
  KeReleaseSpinLock(&device.lock, irql);
  if (context->path == 1) {
    // One count for one even frame keeps the number of wake-ups equal to the worker's clones.
    device.requests.Release();
  } else {
    // The device writes the frame through its first mapping and interrupts when done.
    auto* registers = reinterpret_cast<volatile ULONG*>(device.window0);
    // Just the first mapping is used, so the frame's kTestDataUsed bytes have to lie within it.
    // The pointer counts in ULONGs, which makes + 4 byte offset 16.
    WRITE_REGISTER_ULONG(registers + 4,
                         static_cast<ULONG>(clone->OffsetOut.Mappings[0].PhysicalAddress.QuadPart));
    WRITE_REGISTER_ULONG(registers + 5, kTestDataUsed);
    WRITE_REGISTER_ULONG(registers + 7, context->sequence & 0xFF);
    // Written last, when address, length and fill byte are in place.
    WRITE_REGISTER_ULONG(registers + 6, 1);
  }
  // Advancing by everything that remains moves the leading edge to the next frame.
  const NTSTATUS status = KsStreamPointerAdvanceOffsets(leading, 0, leading->OffsetOut.Remaining, FALSE);
  // No further frame is queued. The pointer is no longer locked in this case, so the unlock below
  // must be skipped.
  if (status == STATUS_DEVICE_NOT_READY) return STATUS_SUCCESS;
  KsStreamPointerUnlock(leading, FALSE);
  return status;
}

// A format change needs the stop state.
NTSTATUS PinSetDataFormat(PKSPIN pin, PKSDATAFORMAT oldFormat, PVOID, const KSDATARANGE*, const void*) {
  return oldFormat != nullptr && pin->DeviceState != KSSTATE_STOP ? STATUS_INVALID_DEVICE_STATE
                                                                  : STATUS_SUCCESS;
}

// The copy filter: each call moves one input frame into one output frame, with its times.
NTSTATUS CopyProcess(PKSFILTER, PKSPROCESSPIN_INDEXENTRY index) {
  // The index is ordered by pin id: entry 0 is the output, entry 1 the input. Count is 0 while no
  // such pin is open.
  PKSPROCESSPIN output = index[0].Count > 0 ? index[0].Pins[0] : nullptr;
  PKSPROCESSPIN input = index[1].Count > 0 ? index[1].Pins[0] : nullptr;
  if (output == nullptr || input == nullptr || output->StreamPointer == nullptr ||
      input->StreamPointer == nullptr) {
    return STATUS_PENDING;
  }
  // The smaller side limits the copy: 103 input bytes and a larger output frame give 103.
  const ULONG bytes =
      input->BytesAvailable < output->BytesAvailable ? input->BytesAvailable : output->BytesAvailable;
  std::memcpy(output->Data, input->Data, bytes);
  output->StreamPointer->StreamHeader->PresentationTime =
      input->StreamPointer->StreamHeader->PresentationTime;
  output->StreamPointer->StreamHeader->OptionsFlags = input->StreamPointer->StreamHeader->OptionsFlags;
  output->BytesUsed = bytes;
  // The whole input frame is consumed, even when the output had room for less.
  input->BytesUsed = input->BytesAvailable;
  // Ends the output frame although it may not be full. Without this, the next input frame would be
  // appended to it and the one-to-one relation would be lost.
  output->Terminate = TRUE;
  return STATUS_SUCCESS;
}

// Fails the pause step on request and drains the pin when it leaves run.
NTSTATUS PinSetDeviceState(PKSPIN pin, KSSTATE to, KSSTATE from) {
  Device& device = *static_cast<Device*>(KsPinGetDevice(pin)->Context);
  if (from == KSSTATE_ACQUIRE && to == KSSTATE_PAUSE && device.failPause != 0)
    return STATUS_ADAPTER_HARDWARE_ERROR;
  if (from == KSSTATE_RUN && to == KSSTATE_PAUSE) {
    LARGE_INTEGER step;
    // Negative means relative, in units of 100 ns, so -10000 is 1 ms. The loop sleeps until both
    // paths have deleted their clones, so the pin reaches pause with none outstanding. No spin
    // lock may be held here, since the completions need it.
    step.QuadPart = -10000;
    while (KsPinGetFirstCloneStreamPointer(pin) != nullptr) KeDelayExecutionThread(KernelMode, FALSE, &step);
  }
  return STATUS_SUCCESS;
}

// Answers with the pin's own range as the format. The size is reported before the buffer is
// judged, so a caller may pass 0, learn the size and call again.
NTSTATUS PinIntersect(PVOID, PIRP, PKSP_PIN, PKSDATARANGE caller, PKSDATARANGE range, ULONG bufferSize,
                      PVOID data, PULONG dataSize) {
  if (caller->SubFormat != range->SubFormat) return STATUS_NO_MATCH;
  *dataSize = sizeof(KSDATAFORMAT);
  if (bufferSize == 0) return STATUS_BUFFER_OVERFLOW;
  if (bufferSize < sizeof(KSDATAFORMAT)) return STATUS_BUFFER_TOO_SMALL;
  std::memcpy(data, range, sizeof(KSDATAFORMAT));
  return STATUS_SUCCESS;
}

const KSDATARANGE kRange = {
    sizeof(KSDATARANGE),        0, kTestFrameSize, 0, KSDATAFORMAT_TYPE_VIDEO, KSDATAFORMAT_SUBTYPE_YUY2,
    KSDATAFORMAT_SPECIFIER_NONE};
const PKSDATARANGE kRanges[] = {const_cast<PKSDATARANGE>(&kRange)};
// Minimum and maximum frame size are equal, so allocators have a fixed size to agree on. The copy
// filter's output pin shares this.
const KSALLOCATOR_FRAMING_EX kFraming = {1,
                                         0,
                                         {1, 1, 0},
                                         0,
                                         {{KSMEMORY_TYPE_KERNEL_NONPAGED,
                                           KSBUSTYPE_ROOT,
                                           0,
                                           0,
                                           0,
                                           kTestFrameCount,
                                           15,
                                           0,
                                           {0, 0xFFFFFFFF, 1},
                                           {{kTestFrameSize, kTestFrameSize, 1}, 0, 0}}}};
const KSPIN_DISPATCH kPinDispatch = {PinCreate,         PinClose, PinProcess, nullptr, PinSetDataFormat,
                                     PinSetDeviceState, nullptr,  nullptr,    nullptr, nullptr};
// GENERATE_MAPPINGS supplies the Mappings that PinProcess reads, and the run-state flag is why a
// paused pin delivers nothing. The instance count of 1 makes a second CreatePin fail as busy.
const KSPIN_DESCRIPTOR_EX kPins[] = {
    {&kPinDispatch,
     nullptr,
     {0, nullptr, 0, nullptr, 1, kRanges, KSPIN_DATAFLOW_OUT, KSPIN_COMMUNICATION_BOTH,
      &KSDATAFORMAT_TYPE_VIDEO, nullptr, 0, nullptr},
     KSPIN_FLAG_GENERATE_MAPPINGS | KSPIN_FLAG_PROCESS_IN_RUN_STATE_ONLY |
         KSPIN_FLAG_INITIATE_PROCESSING_ON_EVERY_ARRIVAL,
     1,
     1,
     &kFraming,
     PinIntersect}};
const GUID kCategories[] = {KSDATAFORMAT_TYPE_VIDEO};
const KSFILTER_DISPATCH kFilterDispatch = {nullptr, nullptr, nullptr, nullptr};
const KSFILTER_DESCRIPTOR kFilter = {&kFilterDispatch,
                                     &kFilterAutomation,
                                     KSFILTER_DESCRIPTOR_VERSION,
                                     0,
                                     &kTestFilterReference,
                                     1,
                                     sizeof(KSPIN_DESCRIPTOR_EX),
                                     kPins,
                                     1,
                                     kCategories,
                                     0,
                                     0,
                                     nullptr,
                                     0,
                                     nullptr,
                                     nullptr};
// The copy filter takes any video stream.
const KSDATARANGE kAnyVideo = {sizeof(KSDATARANGE),
                               0,
                               0,
                               0,
                               KSDATAFORMAT_TYPE_VIDEO,
                               KSDATAFORMAT_SUBTYPE_WILDCARD,
                               KSDATAFORMAT_SPECIFIER_WILDCARD};
const PKSDATARANGE kAnyRanges[] = {const_cast<PKSDATARANGE>(&kAnyVideo)};
const KSPIN_DISPATCH kCopyPinDispatch = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr};
// Mappings are not requested, because CopyProcess works on plain data pointers.
constexpr ULONG kCopyFlags = KSPIN_FLAG_SOME_FRAMES_REQUIRED_FOR_PROCESSING |
                             KSPIN_FLAG_PROCESS_IN_RUN_STATE_ONLY |
                             KSPIN_FLAG_INITIATE_PROCESSING_ON_EVERY_ARRIVAL;
// The order sets the pin ids, and CopyProcess depends on it: 0 is the output, 1 the input.
const KSPIN_DESCRIPTOR_EX kCopyPins[] = {
    {&kCopyPinDispatch,
     nullptr,
     {0, nullptr, 0, nullptr, 1, kAnyRanges, KSPIN_DATAFLOW_OUT, KSPIN_COMMUNICATION_BOTH,
      &KSDATAFORMAT_TYPE_VIDEO, nullptr, 0, nullptr},
     kCopyFlags,
     1,
     1,
     &kFraming,
     nullptr},
    {&kCopyPinDispatch,
     nullptr,
     {0, nullptr, 0, nullptr, 1, kAnyRanges, KSPIN_DATAFLOW_IN, KSPIN_COMMUNICATION_BOTH,
      &KSDATAFORMAT_TYPE_VIDEO, nullptr, 0, nullptr},
     kCopyFlags,
     1,
     1,
     nullptr,
     nullptr}};
// A category of its own keeps this filter out of the list when the video category is enumerated.
const GUID kCopyCategories[] = {KSDATAFORMAT_TYPE_STREAM};
// The process routine sits on the filter and the pin dispatch is empty, so one call sees both pins
// together.
const KSFILTER_DISPATCH kCopyDispatch = {nullptr, nullptr, CopyProcess, nullptr};
const KSFILTER_DESCRIPTOR kCopyFilter = {&kCopyDispatch,
                                         nullptr,
                                         KSFILTER_DESCRIPTOR_VERSION,
                                         0,
                                         &kCopyFilterReference,
                                         2,
                                         sizeof(KSPIN_DESCRIPTOR_EX),
                                         kCopyPins,
                                         1,
                                         kCopyCategories,
                                         0,
                                         0,
                                         nullptr,
                                         0,
                                         nullptr,
                                         nullptr};
// Enumeration follows this order, and the tests address the filters by index.
const KSFILTER_DESCRIPTOR* const kFilters[] = {&kFilter, &kCopyFilter};
const KSDEVICE_DISPATCH kDeviceDispatch = {DeviceAdd,  DeviceStart, nullptr, nullptr, nullptr,
                                           DeviceStop, nullptr,     nullptr, nullptr, DeviceCapabilities,
                                           nullptr,    nullptr,     nullptr, nullptr};
const KSDEVICE_DESCRIPTOR kDevice = {&kDeviceDispatch, 2, kFilters, KSDEVICE_DESCRIPTOR_VERSION, 0};

}  // namespace

// Entry point of the driver image. C linkage and default visibility keep the plain name exported,
// so it can be looked up in the shared library.
extern "C" __attribute__((visibility("default"))) NTSTATUS DriverEntry(PDRIVER_OBJECT driver,
                                                                       PUNICODE_STRING registryPath) {
  return KsInitializeDriver(driver, registryPath, &kDevice);
}
