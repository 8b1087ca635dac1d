/*
 * Owns the driver image's single object from load to unload: Enter creates it, DriverEntry loads
 * the parameters and registers the descriptors with the class driver, and UnloadDriver destroys it
 * before passing control to the unload routine it replaced.
 */
#include "Driver/Device/BoardDriver.h"

#include "Driver/Device/ParametersKey.h"

namespace tressil {
namespace {

std::unique_ptr<BoardDriver>& TheDriver() {
  static std::unique_ptr<BoardDriver> driver;
  return driver;
}

}  // namespace

BoardDriver* BoardDriver::Instance() {
  return TheDriver().get();
}

NTSTATUS BoardDriver::Enter(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPath,
                            const tDriverDispatch& dispatch) {
  TheDriver() = std::make_unique<BoardDriver>();
  const NTSTATUS status = TheDriver()->DriverEntry(driverObject, registryPath, dispatch);
  if (status != STATUS_SUCCESS) {
    TheDriver().reset();
    return status;
  }
  // KsInitializeDriver has run by now, so the routine it installed is the one remembered and
  // replaced.
  TheDriver()->previousUnload_ = driverObject->DriverUnload;
  driverObject->DriverUnload = &BoardDriver::UnloadDriver;
  return STATUS_SUCCESS;
}

void BoardDriver::UnloadDriver(PDRIVER_OBJECT driverObject) {
  PDRIVER_UNLOAD previous = nullptr;
  if (BoardDriver* driver = Instance()) {
    driver->Unload();
    // Copied out because the object that holds it is destroyed before the call.
    previous = driver->previousUnload_;
    TheDriver().reset();
  }
  if (previous != nullptr) previous(driverObject);
}

NTSTATUS BoardDriver::DriverEntry(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPath,
                                  const tDriverDispatch& dispatch) {
  driverObject_ = driverObject;
  servicePath_.clear();
  if (registryPath != nullptr && registryPath->Buffer != nullptr) {
    // Length counts bytes, and the string need not end in a null: 40 bytes give 20 characters.
    servicePath_.assign(registryPath->Buffer, registryPath->Length / sizeof(WCHAR));
  }
  // Defaults come first, for values that Read does not set.
  parameters_.ResetToDefaults();
  ParametersKey(servicePath_).Read(parameters_);
  descriptors_.Build(dispatch);
  return KsInitializeDriver(driverObject, registryPath, &descriptors_.Device());
}

void BoardDriver::SaveParameters() {
  ParametersKey(servicePath_).Write(parameters_);
}

}  // namespace tressil
