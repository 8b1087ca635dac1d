#pragma once
// The driver image's one object: the driver object, the unload routine installed before the driver's own, a
// copy of the service key path, the seven "Parameters" values and the descriptors.

#include <memory>
#include <string>

#include "Driver/Base/KernelApi.h"
#include "Driver/Device/DriverDescriptors.h"
#include "Driver/Logic/DriverParameters.h"

namespace tressil {

class BoardDriver {
 public:
  // The object of the loaded image; null outside DriverEntry ... Unload.
  static BoardDriver* Instance();

  // The image's entry: builds the object and runs its entry; on success installs the driver's unload routine
  // (remembering the one before); on failure destroys the object again.
  static NTSTATUS Enter(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPath,
                        const tDriverDispatch& dispatch);
  // The driver's unload routine: BoardDriver::Unload, destroy the object, then the unload routine installed
  // before, if any.
  static void UnloadDriver(PDRIVER_OBJECT driverObject);

  // Reads "Parameters", keeps the service path, builds the descriptors and registers with the class driver.
  NTSTATUS DriverEntry(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPath,
                       const tDriverDispatch& dispatch);
  void Unload() {}
  // Writes the seven values back into the existing "Parameters" key; nothing when it does not open.
  void SaveParameters();

  DriverParameters& Parameters() { return parameters_; }
  DriverDescriptors& Descriptors() { return descriptors_; }
  const std::u16string& ServicePath() const { return servicePath_; }
  PDRIVER_OBJECT DriverObject() const { return driverObject_; }

 private:
  PDRIVER_OBJECT driverObject_ = nullptr;
  PDRIVER_UNLOAD previousUnload_ = nullptr;
  std::u16string servicePath_;
  DriverParameters parameters_;
  DriverDescriptors descriptors_;
};

}  // namespace tressil
