// The entry point of the driver image, which the kernel calls when it loads the plug-in.

#include "Driver/Device/BoardDriver.h"
#include "Driver/DriverDispatch.h"

extern "C" NTSTATUS DriverEntry(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPath) {
  return tressil::BoardDriver::Enter(driverObject, registryPath, tressil::DriverDispatchTable());
}
