// A driver plug-in for the tests of the object create and close pattern: the real descriptors with a capture
// filter and pin whose objects only count themselves.

#include "Driver/Device/BoardDriver.h"
#include "Driver/Device/KsObjectDispatch.h"
#include "Driver/DriverDispatch.h"
#include "Driver/Filters/FilterBase.h"
#include "Driver/Filters/PinBase.h"
#include "Driver/Transfer/StreamPointerHolder.h"

#include <cstring>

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

// One frame per call: clone the leading edge, fill the frame through the clone, move the leading edge on, and
// complete the frame by deleting the pin's oldest clone. The frame says "TRSL" when the clone had its context
// and was the pin's oldest clone.
NTSTATUS TestPinProcess(PKSPIN pin) {
  tressil::StreamPointerHolder leading;
  leading.FromLeadingEdge(pin);
  if (leading.Empty()) return STATUS_SUCCESS;
  tressil::StreamPointerHolder clone;
  clone.Clone(leading.Get());
  if (clone.Empty()) {
    KsStreamPointerUnlock(leading.Get(), FALSE);
    return STATUS_SUCCESS;
  }
  tressil::StreamPointerHolder first;
  first.FirstClone(pin);
  const bool good = clone.Get()->Context != nullptr && first.Get() == clone.Get();
  std::memcpy(clone.Get()->StreamHeader->Data, good ? "TRSL" : "FAIL", 4);
  clone.Get()->StreamHeader->DataUsed = 4;
  KsStreamPointerAdvanceOffsetsAndUnlock(leading.Get(), 0, 0, TRUE);
  clone.Reset();
  first.Delete();
  return STATUS_SUCCESS;
}

class TestDevice {
 public:
  void SetKsObject(PKSDEVICE device) { device_ = device; }

 private:
  PKSDEVICE device_ = nullptr;
};

}  // namespace

extern "C" NTSTATUS DriverEntry(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPath) {
  // Only the device entries of the board; the filter and pin here are the test's own.
  tressil::tDriverDispatch dispatch;
  dispatch.device = tressil::DriverDispatchTable().device;
  // The device object is a plain test object: no board device start or stop.
  dispatch.device.Add = &tressil::DeviceAdd<TestDevice>;
  dispatch.device.Start = nullptr;
  dispatch.device.Stop = nullptr;
  dispatch.device.Remove = &tressil::DeviceRemove;
  dispatch.captureFilter.Create = &tressil::FilterCreate<TestFilter>;
  dispatch.captureFilter.Close = &tressil::FilterClose<TestFilter>;
  dispatch.capturePin.Create = &tressil::PinCreate<TestPin>;
  dispatch.capturePin.Close = &tressil::PinClose<TestPin>;
  dispatch.capturePin.Process = &TestPinProcess;
  return tressil::BoardDriver::Enter(driverObject, registryPath, dispatch);
}
