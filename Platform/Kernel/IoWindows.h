#pragma once
// The physical address ranges of the devices' memory resources and their mappings into system space; part of
// the kernel's implementation. The PnP manager enters a device's windows when it adds the device.

#include <cstdint>
#include <memory>

#include "Platform/Hardware/DeviceModel.h"

namespace ztc::kernel {

class DeviceAlerts;

// alerts: whom the device's register changes alert (RegisterWatch.h); null for none.
void AddDeviceWindow(std::uint64_t physicalAddress, std::uint32_t size,
                     std::shared_ptr<hw::IPciDevice> device, std::size_t window,
                     std::shared_ptr<DeviceAlerts> alerts = nullptr);
// Forgets the device's windows; mappings of them that are still in place stay valid until unmapped.
void RemoveDeviceWindows(const hw::IPciDevice* device);
// Mappings still in place (for leak checks in tests).
std::size_t OutstandingIoMappings();

}  // namespace ztc::kernel
