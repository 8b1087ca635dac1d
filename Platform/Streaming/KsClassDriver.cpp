/*
 * Plays the class driver's side of the streaming contract: it ties a driver's descriptors to
 * device, filter and pin objects and serves the driver's calls back. KsInitializeDriver records
 * the descriptor that AddDevice looks up, so it has to run before a device is added. Frames enter
 * a pin's queue, are offered at the leading edge, and leave once the edge has passed them and no
 * clone holds them. A kick wakes the filter's thread, which checks states, gates and queues before
 * calling the driver's process routine. The pin's queueMutex guards queue state, pinsMutex the pin
 * lists, and processing runs under the filter's control lock.
 */
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>

#include "Platform/Kernel/BusAddressMap.h"
#include "Platform/Streaming/KsFunctions.h"
#include "Platform/Streaming/KsObjects.h"

namespace ztc::ks {

namespace {

constexpr ULONG kPage = 4096;

struct DriverTable {
  std::mutex mutex;  // guards descriptors
  std::map<PDRIVER_OBJECT, const KSDEVICE_DESCRIPTOR*> descriptors;
};
// The table is allocated once and not destroyed, so it stays usable while other static objects are
// torn down at exit.
DriverTable& Drivers() {
  static DriverTable* table = new DriverTable;
  return *table;
}

// The device extension holds one pointer to the DeviceObject, which AddDevice stores there; a
// missing device object or extension gives null.
DeviceObject* DeviceOf(PDEVICE_OBJECT fdo) {
  return fdo == nullptr || fdo->DeviceExtension == nullptr
             ? nullptr
             : *static_cast<DeviceObject**>(fdo->DeviceExtension);
}

// Builds the functional device object, attaches it above pdo, and then lets the driver's Add
// routine accept or refuse the device. A driver without a recorded descriptor still gets a device,
// with a null Descriptor and no dispatch calls.
NTSTATUS AddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT pdo) {
  const KSDEVICE_DESCRIPTOR* descriptor = nullptr;
  {
    auto& table = Drivers();
    std::lock_guard lock(table.mutex);
    auto found = table.descriptors.find(driver);
    if (found != table.descriptors.end()) descriptor = found->second;
  }
  PDEVICE_OBJECT fdo = nullptr;
  NTSTATUS status = IoCreateDevice(driver, sizeof(DeviceObject*), nullptr, FILE_DEVICE_KS, 0, FALSE, &fdo);
  if (!NT_SUCCESS(status)) return status;
  PDEVICE_OBJECT next = IoAttachDeviceToDeviceStack(fdo, pdo);
  // The pointer must be in the extension before Add is called, because KsGetDeviceForDeviceObject
  // finds the device through it.
  auto* device = new DeviceObject(descriptor, fdo, pdo, next);
  *static_cast<DeviceObject**>(fdo->DeviceExtension) = device;
  fdo->Flags &= ~DO_DEVICE_INITIALIZING;
  if (descriptor != nullptr && descriptor->Dispatch != nullptr && descriptor->Dispatch->Add != nullptr) {
    status = descriptor->Dispatch->Add(&device->ks);
    // A failing Add undoes the steps above: the DeviceObject goes, bag included, then the
    // attachment, then the device object itself.
    if (!NT_SUCCESS(status)) {
      delete device;
      IoDetachDevice(next);
      IoDeleteDevice(fdo);
      return status;
    }
  }
  return STATUS_SUCCESS;
}

NTSTATUS Pnp(PDEVICE_OBJECT fdo, PIRP irp) {
  DeviceObject* device = DeviceOf(fdo);
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  const KSDEVICE_DISPATCH* dispatch =
      device != nullptr && device->ks.Descriptor != nullptr ? device->ks.Descriptor->Dispatch : nullptr;
  NTSTATUS status = STATUS_SUCCESS;
  switch (stack->MinorFunction) {
    case IRP_MN_START_DEVICE:
      if (dispatch != nullptr && dispatch->Start != nullptr) {
        status = dispatch->Start(&device->ks, irp, stack->Parameters.StartDevice.AllocatedResourcesTranslated,
                                 stack->Parameters.StartDevice.AllocatedResources);
      }
      // PostStart follows a successful Start, or runs alone when the driver has no Start routine.
      // Its status replaces Start's, so a failing PostStart leaves the device not started and
      // fails the request.
      if (NT_SUCCESS(status) && status != STATUS_PENDING && dispatch != nullptr &&
          dispatch->PostStart != nullptr) {
        status = dispatch->PostStart(&device->ks);
      }
      device->ks.Started = NT_SUCCESS(status);
      break;
    case IRP_MN_QUERY_CAPABILITIES:
      if (dispatch != nullptr && dispatch->QueryCapabilities != nullptr) {
        status =
            dispatch->QueryCapabilities(&device->ks, irp, stack->Parameters.DeviceCapabilities.Capabilities);
      }
      break;
    case IRP_MN_STOP_DEVICE:
      // Stop is called only for a device that started, so a second stop request does not reach the
      // driver again.
      if (device->ks.Started && dispatch != nullptr && dispatch->Stop != nullptr)
        dispatch->Stop(&device->ks, irp);
      device->ks.Started = FALSE;
      break;
    case IRP_MN_REMOVE_DEVICE: {
      if (dispatch != nullptr && dispatch->Remove != nullptr) dispatch->Remove(&device->ks, irp);
      // The lower device is read out first, since deleting the DeviceObject also ends the ks
      // record that holds it.
      PDEVICE_OBJECT next = device->ks.NextDeviceObject;
      delete device;
      IoDetachDevice(next);
      IoDeleteDevice(fdo);
      break;
    }
    default:
      break;
  }
  irp->IoStatus.Status = status;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

void FreePool(PVOID item) {
  ExFreePool(item);
}

// Works because the pin and filter constructors point their file object's FsContext at their
// header. The header's kind must be checked before its object pointer is cast.
ObjectHeader* HeaderOfIrp(PIRP irp) {
  if (irp == nullptr || irp->Stack.FileObject == nullptr) return nullptr;
  return static_cast<ObjectHeader*>(irp->Stack.FileObject->FsContext);
}

}  // namespace

// Object bags
// -------------------------------------------------------------------------------------------------

ObjectBag::~ObjectBag() {
  // What is still in the bag is freed once per item, however often it was added.
  for (auto& [item, entry] : items_) (entry.first != nullptr ? entry.first : FreePool)(item);
}

// Items are keyed by address and counted, so adding one twice takes two removals. The latest free
// routine replaces the earlier one; a null routine means the item is returned with ExFreePool.
NTSTATUS ObjectBag::Add(PVOID item, PFNKSFREE free) {
  std::lock_guard lock(mutex_);
  auto& entry = items_[item];
  entry.first = free;
  ++entry.second;
  return STATUS_SUCCESS;
}

// Returns the count that remains: for an item added twice, the first call gives 1 and frees
// nothing, the second gives 0 and frees it if asked. An unknown item also gives 0.
ULONG ObjectBag::Remove(PVOID item, bool free) {
  PFNKSFREE routine = nullptr;
  {
    std::lock_guard lock(mutex_);
    auto found = items_.find(item);
    if (found == items_.end()) return 0;
    if (--found->second.second > 0) return found->second.second;
    routine = found->second.first != nullptr ? found->second.first : FreePool;
    items_.erase(found);
  }
  // Called after the lock is released, so a free routine may itself add to or remove from this
  // bag.
  if (free) routine(item);
  return 0;
}

DeviceObject::DeviceObject(const KSDEVICE_DESCRIPTOR* descriptor, PDEVICE_OBJECT fdo, PDEVICE_OBJECT pdo,
                           PDEVICE_OBJECT next) {
  ks.Descriptor = descriptor;
  ks.Bag = &bag;
  ks.FunctionalDeviceObject = fdo;
  ks.PhysicalDeviceObject = pdo;
  ks.NextDeviceObject = next;
  // The driver sees only the ks record; this back pointer is how the Ks functions get from it to
  // the owning object.
  ks.Object = this;
}

// Frames and stream pointers
// ---------------------------------------------------------------------------------

PinObject::PinObject(FilterObject& owner, const KSPIN_DESCRIPTOR_EX* descriptor, ULONG id,
                     const KSDATAFORMAT* format)
    : filter(owner) {
  ks.Descriptor = descriptor;
  ks.Bag = &bag;
  ks.Id = id;
  ks.Communication = descriptor->PinDescriptor.Communication;
  ks.ConnectionIsExternal = TRUE;
  ks.DataFlow = descriptor->PinDescriptor.DataFlow;
  ks.DeviceState = KSSTATE_STOP;
  ks.ClientState = KSSTATE_STOP;
  ks.StreamHeaderSize = sizeof(KSSTREAM_HEADER);
  ks.Object = this;
  // The format is copied into 8-byte words, rounded up, which keeps it aligned and independent of
  // the caller's buffer. A FormatSize of 82 takes (82 + 7) / 8 = 11 words, 88 bytes.
  formatStorage.assign((format->FormatSize + 7) / 8, 0);
  std::memcpy(formatStorage.data(), format, format->FormatSize);
  // ConnectionFormat points into formatStorage, so reallocating or replacing that storage means
  // setting this pointer again.
  ks.ConnectionFormat = reinterpret_cast<PKSDATAFORMAT>(formatStorage.data());
  file.FsContext = &header;
  mappings = (descriptor->Flags & KSPIN_FLAG_GENERATE_MAPPINGS) != 0;
  // The leading edge is one record embedded in the pin and reused for successive frames; clones
  // are separate allocations.
  leading.ks.Pin = &ks;
  leading.ks.Object = &leading;
}

// The bus mappings are removed here, in the destructor body, while the frames still own the
// buffers behind them.
PinObject::~PinObject() {
  for (auto& frame : frames) {
    if (frame->bus != 0) kernel::BusAddressMap::Instance().Unmap(frame->bus);
  }
}

// Allocates a page-aligned buffer, maps it for the bus and describes it page by page. A size of
// 10000 gets a 12288-byte buffer and mappings of 4096, 4096 and 1808 bytes. The pin owns the
// frame; it is not queued until QueueFrame. Null means the buffer could not be allocated.
Frame* PinObject::NewFrame(ULONG size) {
  auto frame = std::make_unique<Frame>();
  // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding; a frame of
  // size 0 still gets one page and a one-byte bus mapping.
  const ULONG rounded = (size + kPage - 1) / kPage * kPage;
  frame->buffer = {static_cast<UCHAR*>(std::aligned_alloc(kPage, rounded == 0 ? kPage : rounded)), std::free};
  if (!frame->buffer) return nullptr;
  frame->size = size;
  frame->bus = kernel::BusAddressMap::Instance().Map(frame->buffer.get(), size == 0 ? 1 : size);
  for (ULONG at = 0; at < size; at += kPage) {
    KSMAPPING mapping{};
    mapping.PhysicalAddress.QuadPart = static_cast<LONGLONG>(frame->bus + at);
    mapping.ByteCount = size - at < kPage ? size - at : kPage;
    frame->mappings.push_back(mapping);
  }
  // The header is at least a full KSSTREAM_HEADER, even if the pin's StreamHeaderSize is smaller;
  // a larger size leaves room behind it for the driver's extension.
  const ULONG headerSize =
      ks.StreamHeaderSize < sizeof(KSSTREAM_HEADER) ? sizeof(KSSTREAM_HEADER) : ks.StreamHeaderSize;
  frame->headerStorage = std::make_unique<ULONGLONG[]>((headerSize + 7) / 8);
  frame->header = reinterpret_cast<PKSSTREAM_HEADER>(frame->headerStorage.get());
  frame->header->Size = headerSize;
  frame->header->Data = frame->buffer.get();
  frame->header->FrameExtent = size;
  frames.push_back(std::move(frame));
  return frames.back().get();
}

// Recomputes what the driver sees from the frame and the consumed count. Input pins offer DataUsed
// bytes through OffsetIn, output pins the whole frame through OffsetOut; the other offset stays
// zero.
void PinObject::FillOffsets(StreamPointerObject& pointer) {
  Frame* frame = pointer.frame;
  pointer.ks.StreamHeader = frame != nullptr ? frame->header : nullptr;
  pointer.ks.OffsetIn = KSSTREAM_POINTER_OFFSET{};
  pointer.ks.OffsetOut = KSSTREAM_POINTER_OFFSET{};
  pointer.ks.Offset = ks.DataFlow == KSPIN_DATAFLOW_IN ? &pointer.ks.OffsetIn : &pointer.ks.OffsetOut;
  if (frame == nullptr) return;
  const bool input = ks.DataFlow == KSPIN_DATAFLOW_IN;
  const ULONG bytes = input ? frame->header->DataUsed : frame->size;
  KSSTREAM_POINTER_OFFSET& offset = input ? pointer.ks.OffsetIn : pointer.ks.OffsetOut;
  const ULONG consumed = input ? pointer.consumedIn : pointer.consumedOut;
  // With generated mappings the units are pages, not bytes. An input frame with DataUsed 5000 has
  // Count 2; after one is consumed, Remaining is 1 and Mappings points at the second entry.
  // Consumption past the end is clamped to Remaining 0.
  if (mappings) {
    const ULONG count = (bytes + kPage - 1) / kPage;
    offset.Count = count;
    offset.Remaining = consumed < count ? count - consumed : 0;
    offset.Mappings = frame->mappings.data() + (consumed < count ? consumed : count);
  } else {
    offset.Count = bytes;
    offset.Remaining = consumed < bytes ? bytes - consumed : 0;
    offset.Data = frame->buffer.get() + (consumed < bytes ? consumed : bytes);
  }
}

// edge is the index in queue of the first frame the leading edge has not passed; when it equals
// the queue size the edge has no frame. It takes no lock itself, and the Ks functions that call it
// hold queueMutex.
void PinObject::PositionLeading() {
  Frame* frame = edge < queue.size() ? queue[edge] : nullptr;
  // The record is rewritten only when the edge moves to another frame: a driver holding the locked leading
  // edge reads it without the queue lock while frames arrive and complete behind it.
  if (frame == leading.frame) return;
  leading.frame = frame;
  leading.consumedIn = leading.consumedOut = 0;
  FillOffsets(leading);
}

void PinObject::CompleteFrames() {
  bool any = false;
  // Frames retire strictly from the front, so a held frame also keeps back later ones that are
  // finished. With A, B and C queued, A and B passed and a clone on A, nothing retires until that
  // clone is deleted; then both do.
  while (!queue.empty() && queue.front()->passed && queue.front()->holds == 0) {
    Frame* frame = queue.front();
    queue.pop_front();
    // Removing the front shifts the remaining frames down by one, so the index drops too and still
    // names the same frame.
    if (edge > 0) --edge;
    // Only output frames of a pin that is not stopped go to the collector; input frames and those
    // flushed by a stop become free at once.
    if (ks.DataFlow == KSPIN_DATAFLOW_OUT && ks.DeviceState != KSSTATE_STOP) {
      frame->state = Frame::State::Completed;
      completed.push_back(frame);
    } else {
      frame->state = Frame::State::Free;
    }
    any = true;
  }
  if (any) {
    PositionLeading();
    completedChanged.notify_all();
  }
}

// Resets the per-use marks, since frames are reused. If the edge had run out of frames, this frame
// becomes the leading one.
void PinObject::QueueFrame(Frame* frame) {
  frame->state = Frame::State::Queued;
  frame->passed = false;
  frame->holds = 0;
  queue.push_back(frame);
  PositionLeading();
}

// Filters and processing
// -------------------------------------------------------------------------------------

FilterObject::FilterObject(DeviceObject& owner, const KSFILTER_DESCRIPTOR* descriptor) : device(owner) {
  ks.Descriptor = descriptor;
  ks.Bag = &bag;
  ks.Object = this;
  file.FsContext = &header;
  // One list per pin descriptor, indexed by pin id; a list holds the open instances of that id.
  pins.resize(descriptor->PinDescriptorsCount);
}

// Joining waits for a pass in progress to end, so a driver's process routine has returned before
// the members are destroyed.
FilterObject::~FilterObject() {
  {
    std::lock_guard lock(processMutex_);
    stop_ = true;
  }
  processChanged_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void FilterObject::StartProcessing() {
  std::lock_guard lock(processMutex_);
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

// Kicks are a flag, not a count: several before the thread wakes give one pass. One made before
// StartProcessing is kept and served when the thread first waits.
void FilterObject::Kick() {
  {
    std::lock_guard lock(processMutex_);
    kicked_ = true;
  }
  processChanged_.notify_all();
}

void FilterObject::Run() {
  std::unique_lock lock(processMutex_);
  for (;;) {
    processChanged_.wait(lock, [&] { return stop_ || kicked_; });
    if (stop_) return;
    // Cleared before the pass, not after it, so a kick that arrives during processing causes
    // another pass instead of being lost.
    kicked_ = false;
    lock.unlock();
    {
      // The same lock KsFilterAcquireControl takes, so a driver holding control keeps processing
      // out.
      std::lock_guard controlLock(control);
      // A filter-level process routine takes precedence; the pins' own routines are used only when
      // there is none.
      if (ks.Descriptor->Dispatch != nullptr && ks.Descriptor->Dispatch->Process != nullptr) {
        ProcessFilter();
      } else {
        ProcessPins();
      }
    }
    lock.lock();
  }
}

// A pin is ready when its state is high enough, its gate count is above zero and, if needFrame is
// set, a frame stands at the leading edge.
bool FilterObject::PinReady(PinObject& pin, bool needFrame) {
  const ULONG flags = pin.ks.Descriptor->Flags;
  const KSSTATE least = (flags & KSPIN_FLAG_PROCESS_IN_RUN_STATE_ONLY) != 0 ? KSSTATE_RUN : KSSTATE_PAUSE;
  if (pin.ks.DeviceState < least) return false;
  std::lock_guard lock(pin.queueMutex);
  // The gate functions change Count from other threads without queueMutex, so it is read
  // atomically here as well.
  if (reinterpret_cast<std::atomic<LONG>*>(&pin.gate.Count)->load() <= 0) return false;
  return !needFrame || pin.edge < pin.queue.size();
}

void FilterObject::ProcessPins() {
  // The pins are copied so that pinsMutex is free during the callbacks; the driver may call
  // functions such as KsFilterGetChildPinCount, which take it.
  std::vector<PinObject*> all;
  {
    std::lock_guard lock(pinsMutex);
    for (auto& list : pins) all.insert(all.end(), list.begin(), list.end());
  }
  for (PinObject* pin : all) {
    if (pin->ks.Descriptor->Dispatch == nullptr || pin->ks.Descriptor->Dispatch->Process == nullptr) continue;
    for (int guard = 0; guard < 100000 && PinReady(*pin, true); ++guard) {
      unsigned long before;
      {
        std::lock_guard lock(pin->queueMutex);
        // edgeMoves is compared after the call to see whether the driver finished a frame. The
        // frame pointer or edge index would not tell, because retiring a frame lowers the index
        // again.
        before = pin->edgeMoves;
      }
      const NTSTATUS status = pin->ks.Descriptor->Dispatch->Process(&pin->ks);
      std::lock_guard lock(pin->queueMutex);
      pin->leading.locked = false;
      // A call that moves nothing would be repeated with the same frame, so the loop ends and
      // waits for the next kick. A status other than STATUS_SUCCESS ends it too.
      if (status != STATUS_SUCCESS || pin->edgeMoves == before) break;
    }
  }
}

// Calls the filter's process routine with one entry per open pin, then advances the pins whose
// frame was used up. It repeats while calls succeed and some pin moves.
void FilterObject::ProcessFilter() {
  if (reinterpret_cast<std::atomic<LONG>*>(&gate.Count)->load() <= 0) return;
  std::vector<std::vector<PinObject*>> byId;
  {
    std::lock_guard lock(pinsMutex);
    byId = pins;
  }
  for (int guard = 0; guard < 100000; ++guard) {
    bool any = false;
    bool someRequired = false;
    bool someHave = false;
    for (auto& list : byId) {
      for (PinObject* pin : list) {
        any = true;
        const ULONG flags = pin->ks.Descriptor->Flags;
        // State and gate count for every open pin, even one that needs no frames: a single pin
        // that is not ready stops the whole filter.
        if (!PinReady(*pin, false)) return;
        const bool has = PinReady(*pin, true);
        // Pins with this flag form a group of which at least one must have a frame. A pin with
        // neither flag must have one itself.
        if ((flags & KSPIN_FLAG_SOME_FRAMES_REQUIRED_FOR_PROCESSING) != 0) {
          someRequired = true;
          someHave = someHave || has;
        } else if ((flags & KSPIN_FLAG_FRAMES_NOT_REQUIRED_FOR_PROCESSING) == 0 && !has) {
          return;
        }
      }
    }
    if (!any || (someRequired && !someHave)) return;

    std::vector<KSPROCESSPIN> processPins;
    std::vector<PinObject*> order;
    for (auto& list : byId) {
      for (PinObject* pin : list) {
        KSPROCESSPIN entry{};
        entry.Pin = &pin->ks;
        std::lock_guard lock(pin->queueMutex);
        // A pin that needs no frame is still listed, but with a null StreamPointer and no data.
        if (pin->leading.frame != nullptr) {
          pin->leading.locked = true;
          entry.StreamPointer = &pin->leading.ks;
          const bool input = pin->ks.DataFlow == KSPIN_DATAFLOW_IN;
          const ULONG bytes = input ? pin->leading.frame->header->DataUsed : pin->leading.frame->size;
          entry.Data = pin->leading.frame->buffer.get();
          entry.BytesAvailable = bytes;
        }
        processPins.push_back(entry);
        order.push_back(pin);
      }
    }
    std::vector<PKSPROCESSPIN> pointers;
    std::vector<KSPROCESSPIN_INDEXENTRY> index(byId.size());
    // Pointers to the entries are taken only now, because a growing vector may move its elements.
    for (auto& entry : processPins) pointers.push_back(&entry);
    std::size_t at = 0;
    for (std::size_t id = 0; id < byId.size(); ++id) {
      // Each id gets a consecutive stretch of the pointer array. With 2, 0 and 1 pins for ids 0 to
      // 2, the stretches start at 0, 2 and 2 and have counts 2, 0 and 1.
      index[id].Pins = pointers.data() + at;
      index[id].Count = static_cast<ULONG>(byId[id].size());
      at += byId[id].size();
    }
    const NTSTATUS status = ks.Descriptor->Dispatch->Process(&ks, index.data());
    bool moved = false;
    for (std::size_t i = 0; i < order.size(); ++i) {
      PinObject* pin = order[i];
      std::lock_guard lock(pin->queueMutex);
      pin->leading.locked = false;
      Frame* frame = pin->leading.frame;
      if (frame == nullptr || processPins[i].StreamPointer == nullptr) continue;
      const KSPROCESSPIN& entry = processPins[i];
      // For an output pin, BytesUsed is the amount the driver wrote, which becomes the frame's
      // valid length before it can be completed.
      if (pin->ks.DataFlow == KSPIN_DATAFLOW_OUT && entry.BytesUsed > 0)
        frame->header->DataUsed = entry.BytesUsed;
      // The test for BytesAvailable above zero keeps an empty frame from counting as used up
      // merely because 0 >= 0; such a frame moves on only with Terminate.
      if (entry.Terminate || (entry.BytesAvailable > 0 && entry.BytesUsed >= entry.BytesAvailable)) {
        frame->passed = true;
        ++pin->edge;
        ++pin->edgeMoves;
        moved = true;
        pin->PositionLeading();
        pin->CompleteFrames();
      }
    }
    if (status != STATUS_SUCCESS || !moved) return;
  }
}

}  // namespace ztc::ks

using namespace ztc::ks;

// Keeps the descriptor pointer without copying, so the descriptor must outlive the driver's
// devices. A repeated call for the same driver object replaces it.
NTSTATUS KsInitializeDriver(PDRIVER_OBJECT driverObject, PUNICODE_STRING,
                            const KSDEVICE_DESCRIPTOR* descriptor) {
  if (driverObject == nullptr || descriptor == nullptr) return STATUS_INVALID_PARAMETER;
  {
    auto& table = Drivers();
    std::lock_guard lock(table.mutex);
    table.descriptors[driverObject] = descriptor;
  }
  driverObject->DriverExtension->AddDevice = AddDevice;
  driverObject->MajorFunction[IRP_MJ_PNP] = Pnp;
  return STATUS_SUCCESS;
}

NTSTATUS KsAddItemToObjectBag(KSOBJECT_BAG bag, PVOID item, PFNKSFREE free) {
  if (bag == nullptr || item == nullptr) return STATUS_INVALID_PARAMETER;
  return static_cast<ObjectBag*>(bag)->Add(item, free);
}

ULONG KsRemoveItemFromObjectBag(KSOBJECT_BAG bag, PVOID item, BOOLEAN free) {
  return bag == nullptr ? 0 : static_cast<ObjectBag*>(bag)->Remove(item, free != FALSE);
}

PKSDEVICE KsFilterGetDevice(PKSFILTER filter) {
  return &filter->Object->device.ks;
}
PKSDEVICE KsPinGetDevice(PKSPIN pin) {
  return &pin->Object->filter.device.ks;
}
PKSFILTER KsPinGetParentFilter(PKSPIN pin) {
  return &pin->Object->filter.ks;
}

// Accepts a request on either kind of handle: for a pin it gives the filter that owns the pin.
PKSFILTER KsGetFilterFromIrp(PIRP irp) {
  ObjectHeader* header = HeaderOfIrp(irp);
  if (header == nullptr) return nullptr;
  if (header->kind == ObjectKind::Filter) return &static_cast<FilterObject*>(header->object)->ks;
  if (header->kind == ObjectKind::Pin) return &static_cast<PinObject*>(header->object)->filter.ks;
  return nullptr;
}

PKSPIN KsGetPinFromIrp(PIRP irp) {
  ObjectHeader* header = HeaderOfIrp(irp);
  return header != nullptr && header->kind == ObjectKind::Pin ? &static_cast<PinObject*>(header->object)->ks
                                                              : nullptr;
}

PKSDEVICE KsGetDeviceForDeviceObject(PDEVICE_OBJECT fdo) {
  DeviceObject* device = DeviceOf(fdo);
  return device != nullptr ? &device->ks : nullptr;
}

void KsFilterAcquireControl(PKSFILTER filter) {
  filter->Object->control.lock();
}
void KsFilterReleaseControl(PKSFILTER filter) {
  filter->Object->control.unlock();
}

ULONG KsFilterGetChildPinCount(PKSFILTER filter, ULONG pinId) {
  FilterObject& object = *filter->Object;
  std::lock_guard lock(object.pinsMutex);
  return pinId < object.pins.size() ? static_cast<ULONG>(object.pins[pinId].size()) : 0;
}

PKSPIN KsFilterGetFirstChildPin(PKSFILTER filter, ULONG pinId) {
  FilterObject& object = *filter->Object;
  std::lock_guard lock(object.pinsMutex);
  if (pinId >= object.pins.size() || object.pins[pinId].empty()) return nullptr;
  return &object.pins[pinId].front()->ks;
}

// Siblings are the instances with the same pin id, in list order; the last one, or a pin no longer
// listed, gives null.
PKSPIN KsPinGetNextSiblingPin(PKSPIN pin) {
  FilterObject& object = pin->Object->filter;
  std::lock_guard lock(object.pinsMutex);
  auto& list = object.pins[pin->Id];
  for (std::size_t i = 0; i + 1 < list.size(); ++i) {
    if (list[i] == pin->Object) return &list[i + 1]->ks;
  }
  return nullptr;
}

void KsDeviceRegisterAdapterObject(PKSDEVICE device, PDMA_ADAPTER adapter, ULONG, ULONG) {
  device->Object->adapter = adapter;
}

// Null means no frame waits at the edge. Asking for the unlocked state also clears a lock left
// from before.
PKSSTREAM_POINTER KsPinGetLeadingEdgeStreamPointer(PKSPIN pin, KSSTREAM_POINTER_STATE state) {
  PinObject& object = *pin->Object;
  std::lock_guard lock(object.queueMutex);
  object.PositionLeading();
  if (object.leading.frame == nullptr) return nullptr;
  object.leading.locked = state == KSSTREAM_POINTER_STATE_LOCKED;
  return &object.leading.ks;
}

// No trailing edge is kept, so a driver gets null here and has to track older frames through
// clones.
PKSSTREAM_POINTER KsPinGetTrailingEdgeStreamPointer(PKSPIN, KSSTREAM_POINTER_STATE) {
  return nullptr;
}

NTSTATUS KsStreamPointerLock(PKSSTREAM_POINTER streamPointer) {
  PinObject& object = *streamPointer->Pin->Object;
  std::lock_guard lock(object.queueMutex);
  if (streamPointer->Object->frame == nullptr) return STATUS_DEVICE_NOT_READY;
  streamPointer->Object->locked = true;
  return STATUS_SUCCESS;
}

// Eject applies to the leading edge alone; on a clone it is ignored, and the clone's frame is
// released by KsStreamPointerDelete.
void KsStreamPointerUnlock(PKSSTREAM_POINTER streamPointer, BOOLEAN eject) {
  PinObject& object = *streamPointer->Pin->Object;
  std::lock_guard lock(object.queueMutex);
  StreamPointerObject& pointer = *streamPointer->Object;
  pointer.locked = false;
  if (eject && &pointer == &object.leading && pointer.frame != nullptr) {
    pointer.frame->passed = true;
    ++object.edge;
    ++object.edgeMoves;
    // CompleteFrames repositions the edge only if it retires something. When a clone still holds
    // the frame it retires nothing, so the edge has to be moved here.
    object.PositionLeading();
    object.CompleteFrames();
  }
}

// Consumes bytes or, on a pin with mappings, pages, and passes the frame when nothing remains or
// eject is set. With 3 mappings, using 2 leaves 1; using 1 more moves the edge to the next frame.
// Asking for more than Remaining changes nothing and fails.
NTSTATUS KsStreamPointerAdvanceOffsets(PKSSTREAM_POINTER streamPointer, ULONG inUsed, ULONG outUsed,
                                       BOOLEAN eject) {
  PinObject& object = *streamPointer->Pin->Object;
  std::lock_guard lock(object.queueMutex);
  StreamPointerObject& pointer = *streamPointer->Object;
  if (&pointer != &object.leading || pointer.frame == nullptr) return STATUS_INVALID_PARAMETER;
  const bool input = object.ks.DataFlow == KSPIN_DATAFLOW_IN;
  KSSTREAM_POINTER_OFFSET& offset = input ? pointer.ks.OffsetIn : pointer.ks.OffsetOut;
  const ULONG used = input ? inUsed : outUsed;
  if (used > offset.Remaining) return STATUS_INVALID_PARAMETER;
  (input ? pointer.consumedIn : pointer.consumedOut) += used;
  object.FillOffsets(pointer);
  if (eject || offset.Remaining == 0) {
    pointer.frame->passed = true;
    ++object.edge;
    ++object.edgeMoves;
    object.PositionLeading();
    object.CompleteFrames();
    // The frame was passed and no other is queued: the lock is dropped here and the status tells
    // the caller that the pointer has no data.
    if (pointer.frame == nullptr) {
      pointer.locked = false;
      return STATUS_DEVICE_NOT_READY;
    }
  }
  return STATUS_SUCCESS;
}

NTSTATUS KsStreamPointerAdvanceOffsetsAndUnlock(PKSSTREAM_POINTER streamPointer, ULONG inUsed, ULONG outUsed,
                                                BOOLEAN eject) {
  const NTSTATUS status = KsStreamPointerAdvanceOffsets(streamPointer, inUsed, outUsed, eject);
  // With STATUS_DEVICE_NOT_READY the lock is already gone. FALSE matters: the advance has done any
  // ejecting, and a second eject would skip the next frame unread.
  if (status != STATUS_DEVICE_NOT_READY) KsStreamPointerUnlock(streamPointer, FALSE);
  return status;
}

// Passes the whole frame regardless of what has been consumed.
NTSTATUS KsStreamPointerAdvance(PKSSTREAM_POINTER streamPointer) {
  return KsStreamPointerAdvanceOffsets(streamPointer, 0, 0, TRUE);
}

// Gives the driver its own pointer to the source's frame at the same position, with zeroed context
// memory if asked for. The frame cannot retire until the clone is deleted, though the leading edge
// may move on. The callback argument is not used.
NTSTATUS KsStreamPointerClone(PKSSTREAM_POINTER streamPointer, PFNKSSTREAMPOINTER, ULONG contextSize,
                              PKSSTREAM_POINTER* cloneStreamPointer) {
  if (streamPointer == nullptr || cloneStreamPointer == nullptr) return STATUS_INVALID_PARAMETER;
  PinObject& object = *streamPointer->Pin->Object;
  auto* clone = static_cast<StreamPointerObject*>(
      ExAllocatePoolWithTag(NonPagedPool, sizeof(StreamPointerObject), ztc::kernel::PoolTag("KsSP")));
  if (clone == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  // Pool memory is raw, so the object is constructed in place; for the same reason both exits that
  // free it call the destructor first.
  new (clone) StreamPointerObject();
  if (contextSize > 0) clone->context = std::make_unique<ULONGLONG[]>((contextSize + 7) / 8);
  std::lock_guard lock(object.queueMutex);
  StreamPointerObject& source = *streamPointer->Object;
  if (source.frame == nullptr) {
    clone->~StreamPointerObject();
    ExFreePoolWithTag(clone, ztc::kernel::PoolTag("KsSP"));
    return STATUS_DEVICE_NOT_READY;
  }
  clone->clone = true;
  clone->frame = source.frame;
  clone->consumedIn = source.consumedIn;
  clone->consumedOut = source.consumedOut;
  clone->ks.Pin = streamPointer->Pin;
  clone->ks.Object = clone;
  clone->ks.Context = clone->context.get();
  object.FillOffsets(*clone);
  ++clone->frame->holds;
  object.clones.push_back(clone);
  *cloneStreamPointer = &clone->ks;
  return STATUS_SUCCESS;
}

void KsStreamPointerDelete(PKSSTREAM_POINTER streamPointer) {
  if (streamPointer == nullptr) return;
  PinObject& object = *streamPointer->Pin->Object;
  StreamPointerObject* clone = streamPointer->Object;
  // The leading edge is part of the pin and must not be freed, so a call on it does nothing.
  if (!clone->clone) return;
  {
    std::lock_guard lock(object.queueMutex);
    object.clones.remove(clone);
    // Dropping the hold may be what the front frame was waiting for, so completion is tried at
    // once, under the same lock.
    --clone->frame->holds;
    object.CompleteFrames();
  }
  clone->~StreamPointerObject();
  ExFreePoolWithTag(clone, ztc::kernel::PoolTag("KsSP"));
}

PKSSTREAM_POINTER KsPinGetFirstCloneStreamPointer(PKSPIN pin) {
  PinObject& object = *pin->Object;
  std::lock_guard lock(object.queueMutex);
  return object.clones.empty() ? nullptr : &object.clones.front()->ks;
}

PKSSTREAM_POINTER KsStreamPointerGetNextClone(PKSSTREAM_POINTER streamPointer) {
  PinObject& object = *streamPointer->Pin->Object;
  std::lock_guard lock(object.queueMutex);
  for (auto it = object.clones.begin(); it != object.clones.end(); ++it) {
    if (*it == streamPointer->Object) return ++it == object.clones.end() ? nullptr : &(*it)->ks;
  }
  return nullptr;
}

PKSGATE KsPinGetAndGate(PKSPIN pin) {
  return &pin->Object->gate;
}
PKSGATE KsFilterGetAndGate(PKSFILTER filter) {
  return &filter->Object->gate;
}

// Adds one to this gate and to those chained behind it. A gate lets processing through while its
// count is above zero, so an off must be matched by an on. Opening a gate wakes nothing;
// processing still needs an attempt call.
void KsGateTurnInputOn(PKSGATE gate) {
  for (; gate != nullptr; gate = gate->NextGate)
    reinterpret_cast<std::atomic<LONG>*>(&gate->Count)->fetch_add(1);
}

void KsGateTurnInputOff(PKSGATE gate) {
  for (; gate != nullptr; gate = gate->NextGate)
    reinterpret_cast<std::atomic<LONG>*>(&gate->Count)->fetch_sub(1);
}

// Only wakes the filter's thread and returns, so the process routine does not run inside this
// call. A pin's attempt makes the thread look at the whole filter.
void KsPinAttemptProcessing(PKSPIN pin, BOOLEAN) {
  pin->Object->filter.Kick();
}
void KsFilterAttemptProcessing(PKSFILTER filter, BOOLEAN) {
  filter->Object->Kick();
}
