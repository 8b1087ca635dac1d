/*
 * Hosts a kernel driver in this process and takes a simulated PCI device through its Plug and Play
 * life. LoadedDriver builds the driver object and runs the entry routine; DeviceNode describes the
 * device's windows and interrupt as resource lists, then has the driver add, start, stop and
 * remove it through IRPs sent to the top of the device stack. The physical device objects at the
 * bottom belong to one shared bus driver. A LoadedDriver must outlive the nodes added to it,
 * because destroying an added node still sends requests into the driver's code.
 */
#include "Platform/Kernel/DriverHost.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>

#include "Platform/Files/SystemLog.h"
#include "Platform/Kernel/BusAddressMap.h"
#include "Platform/Kernel/InterruptLine.h"
#include "Platform/Kernel/IoWindows.h"
#include "Platform/Kernel/KernelInternal.h"
#include "Platform/Kernel/RegisterWatch.h"

namespace ztc::kernel {

namespace {

// Turns each char into one UTF-16 unit without decoding, so service names are expected to be
// ASCII.
std::u16string Widen(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

// The bus driver that owns the physical device objects: it accepts every PnP request.
NTSTATUS BusPnp(PDEVICE_OBJECT, PIRP irp) {
  // Only the status is written, so whatever the sender put in the request, such as prefilled
  // capabilities, comes back unchanged. The return value is a constant because the IRP should not
  // be read after completion.
  irp->IoStatus.Status = STATUS_SUCCESS;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return STATUS_SUCCESS;
}

DRIVER_OBJECT& BusDriver() {
  static DRIVER_OBJECT* bus = [] {
    auto* object = new DRIVER_OBJECT{};
    object->MajorFunction[IRP_MJ_PNP] = BusPnp;
    return object;
  }();
  return *bus;
}

// Indexes are not handed back when a node goes, so a later node gets new addresses and a new
// vector.
std::atomic<ULONG> nextDevice{0};

// The spacing holds 16 slots, so device ranges stay apart as long as a device has at most 16
// windows of up to 1 MB each.
constexpr std::uint64_t kWindowSpacing = 0x01000000;  // 16 MB of physical space per device
constexpr std::uint64_t kWindowSlot = 0x00100000;     // 1 MB per window
constexpr std::uint64_t kPhysicalBase = 0xE0000000;
constexpr ULONG kVectorBase = 0x50;
constexpr ULONG kLineBase = 16;

}  // namespace

LoadedDriver::LoadedDriver(std::string serviceName, void* module)
    : serviceName_(std::move(serviceName)), module_(module) {}

NTSTATUS LoadedDriver::Enter(PDRIVER_INITIALIZE entry) {
  registryPath_ = u"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\" + Widen(serviceName_);
  serviceName16_ = Widen(serviceName_);
  // RtlInitUnicodeString points at the text without copying it, so the strings are members that
  // live as long as the driver object.
  RtlInitUnicodeString(&registryPathString_, registryPath_.c_str());
  object_.Type = 4;
  object_.Size = sizeof(DRIVER_OBJECT);
  object_.DriverExtension = &extension_;
  object_.DriverInit = entry;
  extension_.DriverObject = &object_;
  RtlInitUnicodeString(&extension_.ServiceKeyName, serviceName16_.c_str());
  UNICODE_STRING registryPath = registryPathString_;  // the entry may keep a copy, not this one
  const NTSTATUS status = entry(&object_, &registryPath);
  entered_ = NT_SUCCESS(status);
  return status;
}

NTSTATUS LoadedDriver::Load(const std::filesystem::path& image, const std::string& serviceName,
                            std::unique_ptr<LoadedDriver>& driver) {
  // Without its driver the machine has no board to show: the system log says which image and why.
  void* module = dlopen(image.c_str(), RTLD_NOW | RTLD_LOCAL);
  // RTLD_NOW makes an unresolved symbol fail here and not at some later call into the driver.
  // dlerror is read at once, before another dl call can replace its text.
  if (module == nullptr) {
    const char* why = dlerror();
    ztc::LogSystemEvent("kernel", "the driver \"" + image.string() +
                                      "\" cannot be loaded: " + (why ? why : "it does not load"));
    return STATUS_DLL_NOT_FOUND;
  }
  // Looked up by its plain name, so the driver must export it with C linkage.
  auto entry = reinterpret_cast<PDRIVER_INITIALIZE>(dlsym(module, "DriverEntry"));
  if (entry == nullptr) {
    ztc::LogSystemEvent("kernel", "the driver \"" + image.string() + "\" has no DriverEntry");
    dlclose(module);
    return STATUS_ENTRYPOINT_NOT_FOUND;
  }
  // From here on the object owns the module; the failure paths above have to close it themselves.
  std::unique_ptr<LoadedDriver> loaded(new LoadedDriver(serviceName, module));
  const NTSTATUS status = loaded->Enter(entry);
  if (!NT_SUCCESS(status)) return status;  // the destructor closes the module
  // Set on success only: after a failure the caller's pointer is as it was.
  driver = std::move(loaded);
  return status;
}

NTSTATUS LoadedDriver::LoadEntry(PDRIVER_INITIALIZE entry, const std::string& serviceName,
                                 std::unique_ptr<LoadedDriver>& driver) {
  // A null module means the entry is already part of the process, so the destructor has nothing to
  // close.
  std::unique_ptr<LoadedDriver> loaded(new LoadedDriver(serviceName, nullptr));
  const NTSTATUS status = loaded->Enter(entry);
  if (!NT_SUCCESS(status)) return status;
  driver = std::move(loaded);
  return status;
}

LoadedDriver::~LoadedDriver() {
  // Unload runs only if the entry succeeded, and before dlclose, which may unmap its code.
  if (entered_ && object_.DriverUnload != nullptr) object_.DriverUnload(&object_);
  if (module_ != nullptr) dlclose(module_);
}

DeviceNode::DeviceNode(std::shared_ptr<hw::IPciDevice> device) : device_(std::move(device)) {
  const ULONG index = nextDevice++;
  const std::size_t windows = device_->WindowCount();
  const ULONG count = static_cast<ULONG>(windows + 1);
  const std::size_t bytes = sizeof(CM_RESOURCE_LIST) + count * sizeof(CM_PARTIAL_RESOURCE_DESCRIPTOR);
  // Rounds up to whole 8-byte units, 61 bytes becoming 8 units; ULONGLONG storage gives the list
  // its alignment.
  raw_.assign((bytes + 7) / 8, 0);
  translated_.assign((bytes + 7) / 8, 0);
  auto fill = [&](std::vector<ULONGLONG>& storage, bool translated) {
    auto* list = reinterpret_cast<PCM_RESOURCE_LIST>(storage.data());
    list->Count = 1;
    list->List[0].InterfaceType = PCIBus;
    list->List[0].BusNumber = 0;
    list->List[0].PartialResourceList.Version = 1;
    list->List[0].PartialResourceList.Revision = 1;
    list->List[0].PartialResourceList.Count = count;
    auto* descriptors = list->List[0].PartialResourceList.PartialDescriptors;
    // Window 2 of device 1 starts at 0xE0000000 + 0x01000000 + 0x00200000 = 0xE1200000.
    for (std::size_t w = 0; w < windows; ++w) {
      descriptors[w].Type = CmResourceTypeMemory;
      descriptors[w].ShareDisposition = CmResourceShareDeviceExclusive;
      descriptors[w].Flags = CM_RESOURCE_MEMORY_READ_WRITE;
      descriptors[w].u.Memory.Start.QuadPart =
          static_cast<LONGLONG>(kPhysicalBase + index * kWindowSpacing + w * kWindowSlot);
      descriptors[w].u.Memory.Length = device_->WindowSize(w);
    }
    // The interrupt takes the slot after the windows, hence windows + 1 descriptors. Only here do
    // the two lists differ: device 2 has level and vector 18 in the raw list, but DEVICE_LEVEL and
    // vector 0x52 in the translated one.
    auto& interrupt = descriptors[windows];
    interrupt.Type = CmResourceTypeInterrupt;
    interrupt.ShareDisposition = CmResourceShareShared;
    interrupt.Flags = CM_RESOURCE_INTERRUPT_LEVEL_SENSITIVE;
    interrupt.u.Interrupt.Level = translated ? DEVICE_LEVEL : kLineBase + index;
    interrupt.u.Interrupt.Vector = translated ? kVectorBase + index : kLineBase + index;
    interrupt.u.Interrupt.Affinity = 1;
  };
  fill(raw_, false);
  fill(translated_, true);
  alerts_ = std::make_shared<DeviceAlerts>();
  // The addresses must match those in the resource lists, or the driver would be told of ranges
  // with no window behind them.
  for (std::size_t w = 0; w < windows; ++w) {
    AddDeviceWindow(kPhysicalBase + index * kWindowSpacing + w * kWindowSlot, device_->WindowSize(w), device_,
                    w, alerts_);
  }
  device_->WatchRegisters(alerts_.get());
  vector_ = kVectorBase + index;
  line_ = InterruptLine::Create(vector_, DEVICE_LEVEL);
}

// Remove comes first, while the line and windows the driver may still use exist; it clears
// attached_, so the device is not detached twice. The device was given a bare pointer to the
// alerts, which is withdrawn before the node's share of them goes.
DeviceNode::~DeviceNode() {
  if (added_) Remove();
  if (attached_) device_->Detach();
  device_->WatchRegisters(nullptr);
  line_.reset();
  InterruptLine::Destroy(vector_);
  RemoveDeviceWindows(device_.get());
}

const CM_RESOURCE_LIST* DeviceNode::RawResources() const {
  return reinterpret_cast<const CM_RESOURCE_LIST*>(raw_.data());
}

const CM_RESOURCE_LIST* DeviceNode::TranslatedResources() const {
  return reinterpret_cast<const CM_RESOURCE_LIST*>(translated_.data());
}

// Climbs from the physical object to the last one attached above it. With nothing attached that is
// the physical object itself, and before Add it is null.
PDEVICE_OBJECT DeviceNode::FunctionalDeviceObject() const {
  PDEVICE_OBJECT top = pdo_;
  while (top != nullptr && top->AttachedDevice != nullptr) top = top->AttachedDevice;
  return top;
}

NTSTATUS DeviceNode::Add(LoadedDriver& driver) {
  if (added_) return STATUS_INVALID_DEVICE_STATE;
  PDRIVER_ADD_DEVICE addDevice = driver.Object()->DriverExtension->AddDevice;
  if (addDevice == nullptr) return STATUS_NOT_SUPPORTED;
  NTSTATUS status = IoCreateDevice(&BusDriver(), 0, nullptr, FILE_DEVICE_BUS_EXTENDER, 0, FALSE, &pdo_);
  if (!NT_SUCCESS(status)) return status;
  pdo_->Flags &= ~DO_DEVICE_INITIALIZING;
  status = addDevice(driver.Object(), pdo_);
  if (!NT_SUCCESS(status)) {
    // Leaves the node as it was before the call, so Add can be tried again.
    IoDeleteDevice(pdo_);
    pdo_ = nullptr;
    return status;
  }
  added_ = true;
  return status;
}

NTSTATUS DeviceNode::SendPnp(UCHAR minor, PDEVICE_CAPABILITIES capabilities) {
  PIRP irp = IoAllocateIrp(1, FALSE);
  if (irp == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  stack->MajorFunction = IRP_MJ_PNP;
  stack->MinorFunction = minor;
  // The IRP points into the node's own vectors, which are not resized after construction; the
  // pointers hold for as long as the node lives.
  if (minor == IRP_MN_START_DEVICE) {
    stack->Parameters.StartDevice.AllocatedResources = reinterpret_cast<PCM_RESOURCE_LIST>(raw_.data());
    stack->Parameters.StartDevice.AllocatedResourcesTranslated =
        reinterpret_cast<PCM_RESOURCE_LIST>(translated_.data());
  } else if (minor == IRP_MN_QUERY_CAPABILITIES) {
    stack->Parameters.DeviceCapabilities.Capabilities = capabilities;
  }
  const NTSTATUS status = IoCallDriver(FunctionalDeviceObject(), irp);
  // The status is taken out of the IRP before it is freed.
  const NTSTATUS result = status == STATUS_PENDING ? irp->IoStatus.Status : status;
  IoFreeIrp(irp);
  return result;
}

NTSTATUS DeviceNode::Start() {
  if (!added_) return STATUS_INVALID_DEVICE_STATE;
  if (started_) return STATUS_SUCCESS;
  // Attached before the request goes out, since the driver may use bus memory and interrupts while
  // handling it. A failed start leaves the device attached, and attached_ keeps a retry from
  // attaching it again.
  if (!attached_) {
    device_->Attach(&BusAddressMap::Instance(), line_.get());
    attached_ = true;
  }
  const NTSTATUS status = SendPnp(IRP_MN_START_DEVICE, nullptr);
  started_ = NT_SUCCESS(status);
  return status;
}

NTSTATUS DeviceNode::QueryCapabilities(DEVICE_CAPABILITIES& capabilities) {
  if (!added_) return STATUS_INVALID_DEVICE_STATE;
  // These values are the answer unless a driver on the way changes them, as the bus driver leaves
  // them alone.
  std::memset(&capabilities, 0, sizeof(capabilities));
  capabilities.Size = sizeof(DEVICE_CAPABILITIES);
  capabilities.Version = 1;
  capabilities.Address = 0xFFFFFFFF;
  capabilities.UINumber = 0xFFFFFFFF;
  capabilities.Removable = 1;
  capabilities.EjectSupported = 1;
  capabilities.SurpriseRemovalOK = 1;
  capabilities.SilentInstall = 1;
  capabilities.D1Latency = capabilities.D2Latency = capabilities.D3Latency = 100;
  capabilities.DeviceState[PowerSystemWorking] = PowerDeviceD0;
  return SendPnp(IRP_MN_QUERY_CAPABILITIES, &capabilities);
}

NTSTATUS DeviceNode::Stop() {
  if (!started_) return STATUS_SUCCESS;
  const NTSTATUS status = SendPnp(IRP_MN_STOP_DEVICE, nullptr);
  // Cleared whatever the driver answered, so a following Remove does not send a second stop.
  started_ = false;
  return status;
}

// The device stays attached until the driver has handled the removal, as it may still touch the
// hardware then. The physical object goes last because SendPnp finds the stack through it. The
// result is that of the remove request; the one from Stop is dropped.
NTSTATUS DeviceNode::Remove() {
  if (!added_) return STATUS_SUCCESS;
  Stop();
  const NTSTATUS status = SendPnp(IRP_MN_REMOVE_DEVICE, nullptr);
  added_ = false;
  if (attached_) {
    device_->Detach();
    attached_ = false;
  }
  // The driver detached and deleted its own device object; the bus driver deletes the physical one.
  IoDeleteDevice(pdo_);
  pdo_ = nullptr;
  return status;
}

}  // namespace ztc::kernel
