#pragma once
// The dispatch routines of the driver image, gathered for the descriptors.

#include "Driver/Device/DriverDescriptors.h"

namespace tressil {

// The device's PostStart and QueryCapabilities; the board device, the filters and the pins add theirs.
tDriverDispatch DriverDispatchTable();

}  // namespace tressil
