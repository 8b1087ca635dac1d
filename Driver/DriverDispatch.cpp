#include "Driver/DriverDispatch.h"

#include "Driver/BoardDevice.h"
#include "Driver/DeviceDispatch.h"
#include "Driver/KsObjectDispatch.h"

namespace tressil {

tDriverDispatch DriverDispatchTable() {
  tDriverDispatch dispatch;
  dispatch.device.Add = &DeviceAdd<BoardDevice>;
  dispatch.device.Start = &DeviceStart;
  dispatch.device.Stop = &DeviceStop;
  dispatch.device.Remove = &DeviceRemove;
  dispatch.device.PostStart = &DevicePostStart;
  dispatch.device.QueryCapabilities = &DeviceQueryCapabilities;
  return dispatch;
}

}  // namespace tressil
