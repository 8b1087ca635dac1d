#pragma once
// The machine's boot: the system's board driver on the simulated boards of the machine description. The
// device-control layer boots whatever configuration it is given; this layer names the driver and the boards.

#include "Platform/Streaming/DeviceControl.h"

namespace ztc::machine {

// The board driver Tressil (libTressil.so beside the platform libraries, service "TRESSIL") on one evaluation
// board per entry of the machine description under the system root, read at each boot.
ks::BootConfiguration SystemBootConfiguration();
// Makes the system's boot what the device control boots when no other configuration was set. The system
// device enumerator calls it before it enumerates, a program that enumerates by itself before its first
// enumeration.
void UseSystemBoot();

}  // namespace ztc::machine
