// A driver plug-in for the tests of the object create and close pattern: the real descriptors with a capture
// filter and pin whose objects only count themselves.

#include "Driver/BoardDriver.h"
#include "Driver/DriverDispatch.h"
#include "Driver/FilterBase.h"
#include "Driver/KsObjectDispatch.h"
#include "Driver/PinBase.h"

namespace {

class TestFilter : public tressil::FilterBase {
 public:
  NTSTATUS Initialize(PIRP) { return STATUS_SUCCESS; }
  NTSTATUS Close(PIRP) { return STATUS_SUCCESS; }
};

class TestPin : public tressil::PinBase {
 public:
  NTSTATUS Initialize(PIRP) {
    return KsPin()->StreamHeaderSize == 112 ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
  }
  NTSTATUS Close(PIRP) { return STATUS_SUCCESS; }
};

class TestDevice {
 public:
  void SetKsObject(PKSDEVICE device) { device_ = device; }

 private:
  PKSDEVICE device_ = nullptr;
};

}  // namespace

extern "C" NTSTATUS DriverEntry(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPath) {
  tressil::tDriverDispatch dispatch = tressil::DriverDispatchTable();
  dispatch.device.Add = &tressil::DeviceAdd<TestDevice>;
  dispatch.device.Remove = &tressil::DeviceRemove;
  dispatch.captureFilter.Create = &tressil::FilterCreate<TestFilter>;
  dispatch.captureFilter.Close = &tressil::FilterClose<TestFilter>;
  dispatch.capturePin.Create = &tressil::PinCreate<TestPin>;
  dispatch.capturePin.Close = &tressil::PinClose<TestPin>;
  return tressil::BoardDriver::Enter(driverObject, registryPath, dispatch);
}
