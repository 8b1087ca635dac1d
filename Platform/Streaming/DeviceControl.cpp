#include "Platform/Streaming/DeviceControl.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>

#include "Platform/Kernel/DriverHost.h"
#include "Platform/Streaming/KsFunctions.h"
#include "Platform/Streaming/KsObjects.h"

namespace ztc::ks {

namespace {

// One of the two pointers is set, depending on whether the handle stands for a filter or a pin.
// The handle owns the object: closing it deletes what the pointer refers to.
struct HandleEntry {
  FilterObject* filter = nullptr;
  PinObject* pin = nullptr;
};

struct Machine {
  std::mutex mutex;  // guards every member; not held while a driver routine runs except during boot
  bool booted = false;
  NTSTATUS status = STATUS_SUCCESS;
  std::unique_ptr<BootConfiguration> configuration;
  std::unique_ptr<BootConfiguration> defaultConfiguration;
  // The nodes run on this image, so they are removed and cleared before it is released.
  std::unique_ptr<kernel::LoadedDriver> driver;
  std::vector<std::unique_ptr<kernel::DeviceNode>> nodes;
  std::map<KsHandle, HandleEntry> handles;
  // Goes up by one for each handle, starting from 1, so closing a handle does not put its number
  // back in use.
  KsHandle next = 1;
};

// The object is created on first use and deliberately never deleted, so no destructor touches
// nodes or driver while the process is exiting.
Machine& TheMachine() {
  static Machine* machine = new Machine;
  return *machine;
}

void BootLocked(Machine& machine) {
  if (machine.booted) return;
  machine.booted = true;
  const BootConfiguration* chosen =
      machine.configuration ? machine.configuration.get() : machine.defaultConfiguration.get();
  const BootConfiguration configuration = chosen ? *chosen : BootConfiguration{};
  std::vector<std::shared_ptr<hw::IPciDevice>> devices;
  if (configuration.devices) devices = configuration.devices();
  if (devices.empty()) {
    machine.status = STATUS_SUCCESS;
    return;
  }
  machine.status =
      kernel::LoadedDriver::Load(configuration.driverImage, configuration.serviceName, machine.driver);
  if (!NT_SUCCESS(machine.status)) return;
  for (auto& device : devices) {
    auto node = std::make_unique<kernel::DeviceNode>(device);
    NTSTATUS status = node->Add(*machine.driver);
    if (NT_SUCCESS(status)) status = node->Start();
    if (!NT_SUCCESS(status)) machine.status = status;
    machine.nodes.push_back(std::move(node));
  }
}

// Caller holds the machine's mutex. Gives null for an index past the end and for a node that did
// not start, which callers report as a missing device or skip.
DeviceObject* StartedDevice(Machine& machine, ULONG index) {
  if (index >= machine.nodes.size() || !machine.nodes[index]->Started()) return nullptr;
  PKSDEVICE device = KsGetDeviceForDeviceObject(machine.nodes[index]->FunctionalDeviceObject());
  return device != nullptr ? device->Object : nullptr;
}

// Copies the entry and lets go of the mutex before returning, so the caller can run driver
// routines without holding up the whole machine.
bool Lookup(KsHandle handle, HandleEntry& entry) {
  auto& machine = TheMachine();
  std::lock_guard lock(machine.mutex);
  auto found = machine.handles.find(handle);
  if (found == machine.handles.end()) return false;
  entry = found->second;
  return true;
}

// Takes the machine's mutex itself, which is not recursive, so it must not be called with that
// mutex held.
KsHandle Insert(HandleEntry entry) {
  auto& machine = TheMachine();
  std::lock_guard lock(machine.mutex);
  const KsHandle handle = machine.next++;
  machine.handles[handle] = entry;
  return handle;
}

// An IRP on an object's file object, as the class driver hands its dispatch routines.
struct ObjectIrp {
  // The request is cleared first, so fields that a caller does not set, such as the returned byte
  // count, read as zero. It only points to the file object, which must outlive it.
  explicit ObjectIrp(FILE_OBJECT& file) {
    std::memset(&irp, 0, sizeof(irp));
    irp.Size = sizeof(IRP);
    irp.Stack.FileObject = &file;
    irp.Stack.MajorFunction = IRP_MJ_DEVICE_CONTROL;
  }
  IRP irp;
};

// A null GUID in the driver's range accepts anything, but a null GUID in the format does not. A
// range with a null specifier thus takes any specifier as long as major format and subformat are
// equal.
bool RangeMatches(const KSDATAFORMAT& format, const KSDATARANGE& range) {
  auto match = [](const GUID& a, const GUID& b) { return b == GUID_NULL || a == b; };
  return match(format.MajorFormat, range.MajorFormat) && match(format.SubFormat, range.SubFormat) &&
         match(format.Specifier, range.Specifier);
}

// Clears the header over its full recorded size, which may include driver data behind the standard
// part. Size has to be saved first, and the buffer address and capacity are put back from the
// frame, or the driver would get a header without a buffer.
void ResetFrameForQueue(Frame& frame) {
  PKSSTREAM_HEADER header = frame.header;
  const ULONG size = header->Size;
  std::memset(header, 0, size);
  header->Size = size;
  header->Data = frame.buffer.get();
  header->FrameExtent = frame.size;
}

// Caller holds the filter's control mutex.
NTSTATUS StepState(PinObject& pin, KSSTATE target) {
  // Moves one state at a time, since the driver expects to see each transition. From stop to run
  // it is called for acquire, pause and run; on the way down in reverse. A target equal to the
  // current state does nothing.
  while (pin.ks.DeviceState != target) {
    const KSSTATE from = pin.ks.DeviceState;
    const KSSTATE to = static_cast<KSSTATE>(from < target ? from + 1 : from - 1);
    const KSPIN_DISPATCH* dispatch = pin.ks.Descriptor->Dispatch;
    if (dispatch != nullptr && dispatch->SetDeviceState != nullptr) {
      // The driver is asked before the new state is stored and without the queue mutex. If it
      // refuses, the pin stays in the last state reached: a refused pause on the way to run leaves
      // it in acquire.
      const NTSTATUS status = dispatch->SetDeviceState(&pin.ks, to, from);
      if (!NT_SUCCESS(status)) return status;
    }
    {
      std::lock_guard lock(pin.queueMutex);
      pin.ks.DeviceState = to;
      pin.ks.ClientState = to;
      // An output pin going up to pause gives its free buffers to the driver to fill. Coming down
      // from run does not do this, as the frames are already in circulation.
      if (pin.ks.DataFlow == KSPIN_DATAFLOW_OUT && from == KSSTATE_ACQUIRE && to == KSSTATE_PAUSE) {
        for (auto& frame : pin.frames) {
          if (frame->state == Frame::State::Free) {
            ResetFrameForQueue(*frame);
            pin.QueueFrame(frame.get());
          }
        }
      }
      // Stopping ends all work on the queue: every frame counts as passed, the edge moves to the
      // end, and CompleteFrames runs. The completed list is emptied only after that, so frames it
      // adds are dropped too. Output that was not collected before the stop is lost.
      if (to == KSSTATE_STOP) {
        for (Frame* frame : pin.queue) frame->passed = true;
        pin.edge = pin.queue.size();
        pin.PositionLeading();
        pin.CompleteFrames();
        for (Frame* frame : pin.completed) frame->state = Frame::State::Free;
        pin.completed.clear();
      }
    }
    // Runs after the queue mutex has been released. Below pause there is nothing to process, so
    // the filter is not woken.
    if (to >= KSSTATE_PAUSE) pin.filter.Kick();
  }
  return STATUS_SUCCESS;
}

// Caller has already removed the pin's handle from the table. The order matters: the driver first
// sees the pin go to stop, then its close routine, and only then does the pin leave the filter and
// get deleted. The control mutex belongs to the filter, so it can still be released afterwards.
void ClosePin(PinObject* pin) {
  FilterObject& filter = pin->filter;
  std::lock_guard control(filter.control);
  StepState(*pin, KSSTATE_STOP);
  ObjectIrp irp(pin->file);
  if (pin->ks.Descriptor->Dispatch != nullptr && pin->ks.Descriptor->Dispatch->Close != nullptr) {
    pin->ks.Descriptor->Dispatch->Close(&pin->ks, &irp.irp);
  }
  {
    // Taken out under the list's mutex before deletion, so code that walks the filter's pins does
    // not meet a deleted one.
    std::lock_guard lock(filter.pinsMutex);
    auto& list = filter.pins[pin->ks.Id];
    list.erase(std::remove(list.begin(), list.end(), pin), list.end());
  }
  delete pin;
}

// Set requests handed to a driver's property handler.
std::atomic<ULONG> g_propertySets{0};

}  // namespace

void SetDefaultBootConfiguration(BootConfiguration configuration) {
  auto& machine = TheMachine();
  std::lock_guard lock(machine.mutex);
  machine.defaultConfiguration = std::make_unique<BootConfiguration>(std::move(configuration));
}

// Only stores the configuration. A machine that is already booted keeps its devices, and the new
// settings take effect at the first boot after ShutdownDevices.
void SetBootConfiguration(BootConfiguration configuration) {
  auto& machine = TheMachine();
  std::lock_guard lock(machine.mutex);
  machine.configuration = std::make_unique<BootConfiguration>(std::move(configuration));
}

// The nodes are removed and destroyed while the driver is still loaded, because removal needs its
// code. The stored configuration stays, so the next call that needs devices boots the same machine
// again.
void ShutdownDevices() {
  auto& machine = TheMachine();
  std::lock_guard lock(machine.mutex);
  for (auto& node : machine.nodes) node->Remove();
  machine.nodes.clear();
  machine.driver.reset();
  machine.booted = false;
  machine.status = STATUS_SUCCESS;
}

// Boots if needed. Success also covers a machine without devices, so it does not prove that there
// is a filter to open.
NTSTATUS BootStatus() {
  auto& machine = TheMachine();
  std::lock_guard lock(machine.mutex);
  BootLocked(machine);
  return machine.status;
}

std::vector<FilterInfo> EnumerateFilters() {
  auto& machine = TheMachine();
  std::lock_guard lock(machine.mutex);
  BootLocked(machine);
  std::vector<FilterInfo> filters;
  for (ULONG d = 0; d < machine.nodes.size(); ++d) {
    DeviceObject* device = StartedDevice(machine, d);
    // Devices that are not running are left out but keep their number: if device 0 failed, the
    // first entry may carry device 1. The numbers in an entry are the ones OpenFilter and
    // GetPinInfo take.
    if (device == nullptr || device->ks.Descriptor == nullptr) continue;
    for (ULONG f = 0; f < device->ks.Descriptor->FilterDescriptorsCount; ++f) {
      const KSFILTER_DESCRIPTOR* descriptor = device->ks.Descriptor->FilterDescriptors[f];
      FilterInfo info;
      info.device = d;
      info.filter = f;
      if (descriptor->ReferenceGuid != nullptr) info.referenceGuid = *descriptor->ReferenceGuid;
      info.categories.assign(descriptor->Categories, descriptor->Categories + descriptor->CategoriesCount);
      info.pinCount = descriptor->PinDescriptorsCount;
      // The automation table is optional, and the test for null is part of the loop condition, so
      // a filter without one just lists no property sets.
      for (ULONG set = 0;
           descriptor->AutomationTable != nullptr && set < descriptor->AutomationTable->PropertySetsCount;
           ++set) {
        info.propertySets.push_back(*descriptor->AutomationTable->PropertySets[set].Set);
      }
      filters.push_back(std::move(info));
    }
  }
  return filters;
}

NTSTATUS GetPinInfo(ULONG device, ULONG filter, ULONG pinId, PinInfo* info) {
  if (info == nullptr) return STATUS_INVALID_PARAMETER;
  auto& machine = TheMachine();
  std::lock_guard lock(machine.mutex);
  BootLocked(machine);
  DeviceObject* object = StartedDevice(machine, device);
  if (object == nullptr || filter >= object->ks.Descriptor->FilterDescriptorsCount)
    return STATUS_NO_SUCH_DEVICE;
  const KSFILTER_DESCRIPTOR* descriptor = object->ks.Descriptor->FilterDescriptors[filter];
  if (pinId >= descriptor->PinDescriptorsCount) return STATUS_INVALID_PARAMETER;
  const KSPIN_DESCRIPTOR_EX& pin = descriptor->PinDescriptors[pinId];
  *info = PinInfo{};
  info->dataFlow = pin.PinDescriptor.DataFlow;
  info->instancesPossible = pin.InstancesPossible;
  for (ULONG r = 0; r < pin.PinDescriptor.DataRangesCount; ++r) {
    const auto* bytes = reinterpret_cast<const UCHAR*>(pin.PinDescriptor.DataRanges[r]);
    // Copied by its own FormatSize and not as a plain KSDATARANGE, since a range usually carries
    // format-specific fields behind the common part.
    info->ranges.emplace_back(bytes, bytes + pin.PinDescriptor.DataRanges[r]->FormatSize);
  }
  // Only the first framing item is used. Without framing, the frame count and size keep the
  // defaults of a fresh PinInfo.
  if (pin.AllocatorFraming != nullptr && pin.AllocatorFraming->CountItems > 0) {
    info->frames = pin.AllocatorFraming->FramingItem[0].Frames;
    info->frameSize = pin.AllocatorFraming->FramingItem[0].FramingRange.Range.MaxFrameSize;
  }
  return STATUS_SUCCESS;
}

NTSTATUS OpenFilter(ULONG device, ULONG filter, KsHandle* handle) {
  if (handle == nullptr) return STATUS_INVALID_PARAMETER;
  DeviceObject* object = nullptr;
  {
    // The machine's mutex covers only the boot and the device lookup and is released before the
    // driver's create routine runs.
    auto& machine = TheMachine();
    std::lock_guard lock(machine.mutex);
    BootLocked(machine);
    object = StartedDevice(machine, device);
  }
  if (object == nullptr || filter >= object->ks.Descriptor->FilterDescriptorsCount)
    return STATUS_NO_SUCH_DEVICE;
  auto* created = new FilterObject(*object, object->ks.Descriptor->FilterDescriptors[filter]);
  const KSFILTER_DISPATCH* dispatch = created->ks.Descriptor->Dispatch;
  if (dispatch != nullptr && dispatch->Create != nullptr) {
    ObjectIrp irp(created->file);
    std::lock_guard control(created->control);
    const NTSTATUS status = dispatch->Create(&created->ks, &irp.irp);
    // When the driver refuses, the object is deleted and the caller's handle variable is left
    // alone; the close routine is not called for a filter that was not created.
    if (!NT_SUCCESS(status)) {
      delete created;
      return status;
    }
  }
  // Processing starts only once the driver has set up its filter, and before anyone can have a
  // handle to it.
  created->StartProcessing();
  *handle = Insert(HandleEntry{created, nullptr});
  return STATUS_SUCCESS;
}

NTSTATUS CreatePin(KsHandle filterHandle, ULONG pinId, const KSDATAFORMAT* format, KsHandle* pinHandle) {
  HandleEntry entry;
  // The size test makes sure that the common header is there before its GUIDs are read.
  if (!Lookup(filterHandle, entry) || entry.filter == nullptr || pinHandle == nullptr || format == nullptr ||
      format->FormatSize < sizeof(KSDATAFORMAT)) {
    return STATUS_INVALID_PARAMETER;
  }
  FilterObject& filter = *entry.filter;
  if (pinId >= filter.ks.Descriptor->PinDescriptorsCount) return STATUS_INVALID_PARAMETER;
  const KSPIN_DESCRIPTOR_EX* descriptor = &filter.ks.Descriptor->PinDescriptors[pinId];
  std::lock_guard control(filter.control);
  // Counted under the control mutex, so two callers cannot both take the last instance. With one
  // possible instance, a second pin gets STATUS_DEVICE_BUSY until the first is closed.
  if (KsFilterGetChildPinCount(&filter.ks, pinId) >= descriptor->InstancesPossible) return STATUS_DEVICE_BUSY;
  auto pin = std::make_unique<PinObject>(filter, descriptor, pinId, format);
  // This remains the result when no range fits the format. Otherwise the result comes from the
  // driver.
  NTSTATUS status = STATUS_NO_MATCH;
  for (ULONG r = 0; r < descriptor->PinDescriptor.DataRangesCount; ++r) {
    const KSDATARANGE* range = descriptor->PinDescriptor.DataRanges[r];
    if (!RangeMatches(*format, *range)) continue;
    // The old format is null, which tells the driver that the pin is being created. If it rejects
    // the format for one range, the next matching range is tried, and the last rejection is what
    // the caller gets.
    status = descriptor->Dispatch != nullptr && descriptor->Dispatch->SetDataFormat != nullptr
                 ? descriptor->Dispatch->SetDataFormat(&pin->ks, nullptr, nullptr, range, nullptr)
                 : STATUS_SUCCESS;
    if (NT_SUCCESS(status)) break;
  }
  if (!NT_SUCCESS(status)) return status;
  {
    // The pin is already in the filter's list while the driver's create routine runs, so a refusal
    // has to take it out again before the pin is destroyed.
    std::lock_guard lock(filter.pinsMutex);
    filter.pins[pinId].push_back(pin.get());
  }
  if (descriptor->Dispatch != nullptr && descriptor->Dispatch->Create != nullptr) {
    ObjectIrp irp(pin->file);
    status = descriptor->Dispatch->Create(&pin->ks, &irp.irp);
    if (!NT_SUCCESS(status)) {
      std::lock_guard lock(filter.pinsMutex);
      auto& list = filter.pins[pinId];
      list.erase(std::remove(list.begin(), list.end(), pin.get()), list.end());
      return status;
    }
  }
  // Only output pins get their buffers in advance; an input pin gets them as frames are submitted.
  // The defaults are 4 frames of the format's sample size, or of 65536 bytes if that is 0. The
  // driver's framing replaces both numbers.
  if (pin->ks.DataFlow == KSPIN_DATAFLOW_OUT) {
    ULONG count = 4;
    ULONG size = format->SampleSize != 0 ? format->SampleSize : 0x10000;
    if (descriptor->AllocatorFraming != nullptr && descriptor->AllocatorFraming->CountItems > 0) {
      count = descriptor->AllocatorFraming->FramingItem[0].Frames;
      size = descriptor->AllocatorFraming->FramingItem[0].FramingRange.Range.MaxFrameSize;
    }
    std::lock_guard lock(pin->queueMutex);
    for (ULONG i = 0; i < count; ++i) {
      if (pin->NewFrame(size) == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
    }
  }
  *pinHandle = Insert(HandleEntry{nullptr, pin.release()});
  return STATUS_SUCCESS;
}

NTSTATUS SetPinFormat(KsHandle pinHandle, const KSDATAFORMAT* format) {
  HandleEntry entry;
  if (!Lookup(pinHandle, entry) || entry.pin == nullptr || format == nullptr ||
      format->FormatSize < sizeof(KSDATAFORMAT)) {
    return STATUS_INVALID_PARAMETER;
  }
  PinObject& pin = *entry.pin;
  std::lock_guard control(pin.filter.control);
  const KSPIN_DESCRIPTOR_EX* descriptor = pin.ks.Descriptor;
  std::vector<ULONGLONG> storage((format->FormatSize + 7) / 8);
  std::memcpy(storage.data(), format, format->FormatSize);
  NTSTATUS status = STATUS_NO_MATCH;
  bool applied = false;
  for (ULONG r = 0; r < descriptor->PinDescriptor.DataRangesCount; ++r) {
    const KSDATARANGE* range = descriptor->PinDescriptor.DataRanges[r];
    if (!RangeMatches(*format, *range)) continue;
    if (descriptor->Dispatch == nullptr || descriptor->Dispatch->SetDataFormat == nullptr) {
      status = STATUS_SUCCESS;
      break;
    }
    // The routine sees the new format as the pin's connection format and the old one as an argument.
    std::vector<ULONGLONG> old = pin.formatStorage;
    pin.formatStorage = storage;
    pin.ks.ConnectionFormat = reinterpret_cast<PKSDATAFORMAT>(pin.formatStorage.data());
    status = descriptor->Dispatch->SetDataFormat(&pin.ks, reinterpret_cast<PKSDATAFORMAT>(old.data()),
                                                 nullptr, range, nullptr);
    if (NT_SUCCESS(status)) {
      applied = true;
      break;
    }
    pin.formatStorage = std::move(old);
    pin.ks.ConnectionFormat = reinterpret_cast<PKSDATAFORMAT>(pin.formatStorage.data());
    // A routine that refuses for another reason than a mismatch (a change outside the stop state) has
    // taken the format as its range's: its status is the answer.
    if (status != STATUS_NO_MATCH) break;
  }
  if (NT_SUCCESS(status) && !applied) {
    pin.formatStorage = std::move(storage);
    pin.ks.ConnectionFormat = reinterpret_cast<PKSDATAFORMAT>(pin.formatStorage.data());
  }
  return status;
}

// A state outside stop to run is refused, since StepState could not reach it. The control mutex is
// held for the whole walk, so two state changes on one filter do not mix.
NTSTATUS SetPinState(KsHandle pinHandle, KSSTATE state) {
  HandleEntry entry;
  if (!Lookup(pinHandle, entry) || entry.pin == nullptr || state < KSSTATE_STOP || state > KSSTATE_RUN) {
    return STATUS_INVALID_PARAMETER;
  }
  std::lock_guard control(entry.pin->filter.control);
  return StepState(*entry.pin, state);
}

// Takes only the queue mutex, under which StepState stores each state, and so does not wait for a
// long change. It can therefore report a state on the way, such as pause while the pin is going to
// run.
NTSTATUS GetPinState(KsHandle pinHandle, KSSTATE* state) {
  HandleEntry entry;
  if (!Lookup(pinHandle, entry) || entry.pin == nullptr || state == nullptr) return STATUS_INVALID_PARAMETER;
  std::lock_guard lock(entry.pin->queueMutex);
  *state = entry.pin->ks.DeviceState;
  return STATUS_SUCCESS;
}

NTSTATUS PropertyRequest(KsHandle object, const KSPROPERTY* request, ULONG requestLength, void* data,
                         ULONG dataLength, ULONG* bytesReturned) {
  HandleEntry entry;
  if (bytesReturned != nullptr) *bytesReturned = 0;
  if (!Lookup(object, entry) || request == nullptr || requestLength < sizeof(KSPROPERTY) ||
      (data == nullptr && dataLength > 0)) {
    return STATUS_INVALID_PARAMETER;
  }
  const KSAUTOMATION_TABLE* table = entry.filter != nullptr ? entry.filter->ks.Descriptor->AutomationTable
                                                            : entry.pin->ks.Descriptor->AutomationTable;
  FILE_OBJECT& file = entry.filter != nullptr ? entry.filter->file : entry.pin->file;
  const KSPROPERTY_ITEM* item = nullptr;
  for (ULONG s = 0; table != nullptr && s < table->PropertySetsCount && item == nullptr; ++s) {
    const KSPROPERTY_SET& set = table->PropertySets[s];
    if (*set.Set != request->Set) continue;
    for (ULONG i = 0; i < set.PropertiesCount; ++i) {
      if (set.PropertyItem[i].PropertyId == request->Id) item = &set.PropertyItem[i];
    }
    if (item == nullptr) return STATUS_NOT_FOUND;
  }
  if (item == nullptr) return STATUS_NOT_FOUND;
  const bool get = (request->Flags & KSPROPERTY_TYPE_GET) != 0;
  const bool set = (request->Flags & KSPROPERTY_TYPE_SET) != 0;
  PFNKSHANDLER handler = get ? item->GetPropertyHandler : set ? item->SetPropertyHandler : nullptr;
  if (handler == nullptr) return STATUS_NOT_FOUND;
  if (requestLength < item->MinProperty) return STATUS_INVALID_PARAMETER;
  if (get && item->MinData > 0 && dataLength == 0) {
    if (bytesReturned != nullptr) *bytesReturned = item->MinData;
    return STATUS_BUFFER_OVERFLOW;
  }
  if (dataLength < item->MinData) return STATUS_BUFFER_TOO_SMALL;

  // The driver works on kernel copies: the request with its instance data, and the property data.
  std::vector<ULONGLONG> requestCopy((requestLength + 7) / 8);
  std::memcpy(requestCopy.data(), request, requestLength);
  std::vector<ULONGLONG> dataCopy((dataLength + 7) / 8 + 1);
  if (dataLength > 0) std::memcpy(dataCopy.data(), data, dataLength);
  if (set) ++g_propertySets;
  ObjectIrp irp(file);
  irp.irp.Stack.Parameters.DeviceIoControl.InputBufferLength = requestLength;
  irp.irp.Stack.Parameters.DeviceIoControl.OutputBufferLength = dataLength;
  const NTSTATUS status = handler(&irp.irp, reinterpret_cast<PKSIDENTIFIER>(requestCopy.data()),
                                  dataLength > 0 ? dataCopy.data() : nullptr);
  const ULONG information = static_cast<ULONG>(irp.irp.IoStatus.Information);
  if (bytesReturned != nullptr) *bytesReturned = information;
  if (NT_SUCCESS(status) && get && dataLength > 0) {
    std::memcpy(data, dataCopy.data(), information < dataLength ? information : dataLength);
  }
  return status;
}

ULONG PropertySetRequests() {
  return g_propertySets.load();
}

// Works from the table alone: a flag is set when the matching handler exists, and the driver is
// not called. A property listed without handlers succeeds with flags 0, unlike one that is not
// listed.
NTSTATUS PropertySupport(KsHandle object, const GUID& set, ULONG id, ULONG* flags) {
  HandleEntry entry;
  if (!Lookup(object, entry) || flags == nullptr) return STATUS_INVALID_PARAMETER;
  const KSAUTOMATION_TABLE* table = entry.filter != nullptr ? entry.filter->ks.Descriptor->AutomationTable
                                                            : entry.pin->ks.Descriptor->AutomationTable;
  for (ULONG s = 0; table != nullptr && s < table->PropertySetsCount; ++s) {
    if (*table->PropertySets[s].Set != set) continue;
    for (ULONG i = 0; i < table->PropertySets[s].PropertiesCount; ++i) {
      const KSPROPERTY_ITEM& item = table->PropertySets[s].PropertyItem[i];
      if (item.PropertyId != id) continue;
      *flags = (item.GetPropertyHandler != nullptr ? KSPROPERTY_TYPE_GET : 0) |
               (item.SetPropertyHandler != nullptr ? KSPROPERTY_TYPE_SET : 0);
      return STATUS_SUCCESS;
    }
  }
  return STATUS_NOT_FOUND;
}

NTSTATUS DataIntersection(KsHandle filterHandle, ULONG pinId, const KSDATARANGE* callerRange, void* buffer,
                          ULONG length, ULONG* dataSize) {
  HandleEntry entry;
  if (!Lookup(filterHandle, entry) || entry.filter == nullptr || callerRange == nullptr ||
      dataSize == nullptr) {
    return STATUS_INVALID_PARAMETER;
  }
  FilterObject& filter = *entry.filter;
  if (pinId >= filter.ks.Descriptor->PinDescriptorsCount) return STATUS_INVALID_PARAMETER;
  const KSPIN_DESCRIPTOR_EX& descriptor = filter.ks.Descriptor->PinDescriptors[pinId];
  if (descriptor.IntersectHandler == nullptr) return STATUS_NO_MATCH;
  std::vector<ULONGLONG> caller((callerRange->FormatSize + 7) / 8);
  std::memcpy(caller.data(), callerRange, callerRange->FormatSize);
  // Offers the caller's range to each of the pin's ranges in turn, with a new request each time.
  // Any answer but STATUS_NO_MATCH ends the search, errors included, and its size is passed on
  // even if the buffer was too short.
  for (ULONG r = 0; r < descriptor.PinDescriptor.DataRangesCount; ++r) {
    KSP_PIN pin{};
    pin.Property.Flags = KSPROPERTY_TYPE_GET;
    pin.PinId = pinId;
    ObjectIrp irp(filter.file);
    irp.irp.Stack.Parameters.DeviceIoControl.OutputBufferLength = length;
    ULONG size = 0;
    const NTSTATUS status =
        descriptor.IntersectHandler(&filter.ks, &irp.irp, &pin, reinterpret_cast<PKSDATARANGE>(caller.data()),
                                    descriptor.PinDescriptor.DataRanges[r], length, buffer, &size);
    if (status != STATUS_NO_MATCH) {
      *dataSize = size;
      return status;
    }
  }
  return STATUS_NO_MATCH;
}

// Copies the data into a frame of the pin, so the caller may reuse its buffer as soon as this
// returns. Only input pins take frames, and an empty frame with a null pointer is allowed.
NTSTATUS SubmitFrame(KsHandle pinHandle, const void* data, ULONG length, const FrameInfo& info) {
  HandleEntry entry;
  if (!Lookup(pinHandle, entry) || entry.pin == nullptr || entry.pin->ks.DataFlow != KSPIN_DATAFLOW_IN ||
      (data == nullptr && length > 0)) {
    return STATUS_INVALID_PARAMETER;
  }
  PinObject& pin = *entry.pin;
  {
    std::lock_guard lock(pin.queueMutex);
    // Tested under the mutex that StepState holds while storing the state, so a frame cannot slip
    // into the queue after the pin has left pause.
    if (pin.ks.DeviceState < KSSTATE_PAUSE) return STATUS_INVALID_DEVICE_STATE;
    Frame* frame = nullptr;
    for (auto& candidate : pin.frames) {
      // The loop has no break, so the last free frame that is large enough is taken. With free
      // frames of 100 and 200 bytes, 150 bytes go into the second. A new frame is made only when
      // none fits.
      if (candidate->state == Frame::State::Free && candidate->size >= length) frame = candidate.get();
    }
    if (frame == nullptr) frame = pin.NewFrame(length);
    if (frame == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
    ResetFrameForQueue(*frame);
    if (length > 0) std::memcpy(frame->buffer.get(), data, length);
    frame->header->DataUsed = length;
    frame->header->OptionsFlags = info.optionsFlags;
    frame->header->TypeSpecificFlags = info.typeSpecificFlags;
    frame->header->PresentationTime.Time = info.presentationTime;
    // A ratio of 1 to 1 means that the time is used as given.
    frame->header->PresentationTime.Numerator = frame->header->PresentationTime.Denominator = 1;
    frame->header->Duration = info.duration;
    pin.QueueFrame(frame);
  }
  // Called after the queue mutex is released, to wake processing for the new frame.
  pin.filter.Kick();
  return STATUS_SUCCESS;
}

NTSTATUS CollectFrame(KsHandle pinHandle, void* buffer, ULONG length, FrameInfo* info, ULONG timeoutMs) {
  HandleEntry entry;
  if (!Lookup(pinHandle, entry) || entry.pin == nullptr || entry.pin->ks.DataFlow != KSPIN_DATAFLOW_OUT ||
      (buffer == nullptr && length > 0)) {
    return STATUS_INVALID_PARAMETER;
  }
  PinObject& pin = *entry.pin;
  {
    std::unique_lock lock(pin.queueMutex);
    // The queue mutex is released during the wait, so frames can be completed meanwhile. A timeout
    // of 0 just checks once.
    if (!pin.completedChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                       [&] { return !pin.completed.empty(); })) {
      return STATUS_TIMEOUT;
    }
    Frame* frame = pin.completed.front();
    pin.completed.pop_front();
    const PKSSTREAM_HEADER header = frame->header;
    const ULONG used = header->DataUsed < frame->size ? header->DataUsed : frame->size;
    // A short buffer cuts the frame, and the rest cannot be fetched later. For 1000 bytes used and
    // a buffer of 600, the caller gets 600 while dataUsed says 1000.
    if (length > 0) std::memcpy(buffer, frame->buffer.get(), used < length ? used : length);
    if (info != nullptr) {
      info->dataUsed = used;
      info->optionsFlags = header->OptionsFlags;
      info->typeSpecificFlags = header->TypeSpecificFlags;
      info->presentationTime = header->PresentationTime.Time;
      info->duration = header->Duration;
    }
    // In pause or run the buffer goes straight back to the driver. This clears the header, so the
    // caller's data and info must have been copied before.
    if (pin.ks.DeviceState >= KSSTATE_PAUSE) {
      ResetFrameForQueue(*frame);
      pin.QueueFrame(frame);
    } else {
      frame->state = Frame::State::Free;
    }
  }
  pin.filter.Kick();
  return STATUS_SUCCESS;
}

// Counts all frames in the queue, whether or not the driver has reached them. A wrong handle also
// gives 0.
ULONG PendingFrames(KsHandle pinHandle) {
  HandleEntry entry;
  if (!Lookup(pinHandle, entry) || entry.pin == nullptr) return 0;
  std::lock_guard lock(entry.pin->queueMutex);
  return static_cast<ULONG>(entry.pin->queue.size());
}

// Counts completed frames that were not collected, plus queued frames that are passed or still
// held. A queued frame that is both counts once.
ULONG FramesInProgress(KsHandle pinHandle) {
  HandleEntry entry;
  if (!Lookup(pinHandle, entry) || entry.pin == nullptr) return 0;
  std::lock_guard lock(entry.pin->queueMutex);
  ULONG count = static_cast<ULONG>(entry.pin->completed.size());
  for (const Frame* frame : entry.pin->queue) {
    if (frame->passed || frame->holds > 0) ++count;
  }
  return count;
}

NTSTATUS CloseHandle(KsHandle handle) {
  HandleEntry entry;
  {
    auto& machine = TheMachine();
    std::lock_guard lock(machine.mutex);
    auto found = machine.handles.find(handle);
    if (found == machine.handles.end()) return STATUS_INVALID_HANDLE;
    entry = found->second;
    // Removed before the object is closed, so a second close of the same handle gets
    // STATUS_INVALID_HANDLE and only one caller deletes the object.
    machine.handles.erase(found);
  }
  if (entry.pin != nullptr) {
    ClosePin(entry.pin);
    return STATUS_SUCCESS;
  }
  FilterObject* filter = entry.filter;
  std::vector<PinObject*> open;
  {
    std::lock_guard lock(filter->pinsMutex);
    // Works on a copy, because ClosePin takes this same mutex and erases from the lists being read
    // here.
    for (auto& list : filter->pins) open.insert(open.end(), list.begin(), list.end());
  }
  {
    auto& machine = TheMachine();
    std::lock_guard lock(machine.mutex);
    // Closing a filter also closes its pins, so their handles are dropped before the pins are
    // deleted. Entries for filters have a null pin and are therefore not matched.
    std::erase_if(machine.handles, [&](const auto& item) {
      return std::find(open.begin(), open.end(), item.second.pin) != open.end();
    });
  }
  for (PinObject* pin : open) ClosePin(pin);
  {
    // The block ends before the deletion because the mutex is a member of the filter and has to be
    // released first.
    std::lock_guard control(filter->control);
    ObjectIrp irp(filter->file);
    if (filter->ks.Descriptor->Dispatch != nullptr && filter->ks.Descriptor->Dispatch->Close != nullptr) {
      filter->ks.Descriptor->Dispatch->Close(&filter->ks, &irp.irp);
    }
  }
  delete filter;
  return STATUS_SUCCESS;
}

// Success codes other than STATUS_SUCCESS also become S_OK, so their detail is lost. Warnings and
// errors become failures through their Win32 code, which means a size answer such as
// STATUS_BUFFER_OVERFLOW reaches the caller as a failure.
HRESULT HresultFromStatus(NTSTATUS status) {
  if (status == STATUS_SUCCESS) return S_OK;
  if (NT_SUCCESS(status) && !NT_WARNING(status)) return S_OK;
  return HRESULT_FROM_WIN32(RtlNtStatusToDosError(status));
}

}  // namespace ztc::ks
