#include "Driver/DriverDispatch.h"

#include "Driver/DeviceDispatch.h"

namespace tressil {

tDriverDispatch DriverDispatchTable() {
  tDriverDispatch dispatch;
  dispatch.device.PostStart = &DevicePostStart;
  dispatch.device.QueryCapabilities = &DeviceQueryCapabilities;
  return dispatch;
}

}  // namespace tressil
