#pragma once
// Driver load and unload, and the PnP manager's part for one device: resources, add, start, capabilities,
// stop, remove. This is the kernel's side that the boot code calls; drivers never call it.
//
// A driver plug-in is a shared library with `extern "C" NTSTATUS DriverEntry(PDRIVER_OBJECT,
// PUNICODE_STRING)`. Its registry path is "\Registry\Machine\System\CurrentControlSet\Services\<service
// name>".
//
// A device node gives its device two things per memory window (a physical address range, the same in the raw
// and translated lists) and one interrupt (raw: the PCI line; translated: a vector at DEVICE_LEVEL, shared,
// level-sensitive). The device is attached to the bus-address map and its interrupt line at the first start
// and detached at remove.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Hardware/DeviceModel.h"
#include "Platform/Kernel/IoManager.h"

namespace ztc::kernel {

class InterruptLine;

class LoadedDriver {
 public:
  // Loads the plug-in and runs DriverEntry at PASSIVE_LEVEL. STATUS_DLL_NOT_FOUND,
  // STATUS_ENTRYPOINT_NOT_FOUND or the entry's failure; nothing stays loaded on failure.
  static NTSTATUS Load(const std::filesystem::path& image, const std::string& serviceName,
                       std::unique_ptr<LoadedDriver>& driver);
  // The same for an entry point already in the process.
  static NTSTATUS LoadEntry(PDRIVER_INITIALIZE entry, const std::string& serviceName,
                            std::unique_ptr<LoadedDriver>& driver);
  // Runs the driver's unload routine (remove its devices first), then unloads the plug-in.
  ~LoadedDriver();
  LoadedDriver(const LoadedDriver&) = delete;
  LoadedDriver& operator=(const LoadedDriver&) = delete;

  PDRIVER_OBJECT Object() { return &object_; }
  const std::string& ServiceName() const { return serviceName_; }

 private:
  LoadedDriver(std::string serviceName, void* module);
  NTSTATUS Enter(PDRIVER_INITIALIZE entry);

  std::string serviceName_;
  void* module_;
  std::u16string registryPath_;
  std::u16string serviceName16_;
  UNICODE_STRING registryPathString_{};
  DRIVER_EXTENSION extension_{};
  DRIVER_OBJECT object_{};
  bool entered_ = false;
};

class DeviceAlerts;

class DeviceNode {
 public:
  explicit DeviceNode(std::shared_ptr<hw::IPciDevice> device);
  ~DeviceNode();  // removes the device when it is still added
  DeviceNode(const DeviceNode&) = delete;
  DeviceNode& operator=(const DeviceNode&) = delete;

  // The driver's AddDevice with the physical device object.
  NTSTATUS Add(LoadedDriver& driver);
  // IRP_MN_START_DEVICE with the raw and translated resource lists.
  NTSTATUS Start();
  // IRP_MN_QUERY_CAPABILITIES, the bus driver's defaults filled in first.
  NTSTATUS QueryCapabilities(DEVICE_CAPABILITIES& capabilities);
  NTSTATUS Stop();
  // IRP_MN_REMOVE_DEVICE, then the device is detached and the physical device object deleted.
  NTSTATUS Remove();

  bool Started() const { return started_; }
  PDEVICE_OBJECT PhysicalDeviceObject() const { return pdo_; }
  // The top of the device stack (the driver's device object after Add).
  PDEVICE_OBJECT FunctionalDeviceObject() const;
  const CM_RESOURCE_LIST* RawResources() const;
  const CM_RESOURCE_LIST* TranslatedResources() const;
  hw::IPciDevice& Device() { return *device_; }

 private:
  NTSTATUS SendPnp(UCHAR minor, PDEVICE_CAPABILITIES capabilities);

  std::shared_ptr<hw::IPciDevice> device_;
  std::vector<ULONGLONG> raw_;         // CM_RESOURCE_LIST storage
  std::vector<ULONGLONG> translated_;  // CM_RESOURCE_LIST storage
  ULONG vector_ = 0;
  std::shared_ptr<InterruptLine> line_;
  std::shared_ptr<DeviceAlerts> alerts_;  // the threads that poll the device's registers
  PDEVICE_OBJECT pdo_ = nullptr;
  bool added_ = false;
  bool attached_ = false;
  bool started_ = false;
};

}  // namespace ztc::kernel
