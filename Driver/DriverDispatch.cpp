#include "Driver/DriverDispatch.h"

#include "Driver/Device/BoardDevice.h"
#include "Driver/Device/DeviceDispatch.h"
#include "Driver/Device/KsObjectDispatch.h"
#include "Driver/Filters/CaptureFilter.h"
#include "Driver/Filters/CodecFilter.h"
#include "Driver/Filters/RenderFilter.h"

namespace tressil {

tDriverDispatch DriverDispatchTable() {
  // The member initializers of the struct clear the table, so leaving out an assignment means no
  // callback and not a random pointer.
  tDriverDispatch dispatch;
  dispatch.device.Add = &DeviceAdd<BoardDevice>;
  dispatch.device.Start = &DeviceStart;
  dispatch.device.Stop = &DeviceStop;
  dispatch.device.Remove = &DeviceRemove;
  dispatch.device.PostStart = &DevicePostStart;
  dispatch.device.QueryCapabilities = &DeviceQueryCapabilities;

  dispatch.captureFilter.Create = &FilterCreate<CaptureFilter>;
  dispatch.captureFilter.Close = &FilterClose<CaptureFilter>;
  dispatch.capturePin.Create = &PinCreate<CapturePin>;
  dispatch.capturePin.Close = &PinClose<CapturePin>;
  // Capture and render put Process on the pin, so their data is handled one pin at a time.
  dispatch.capturePin.Process = &CapturePin::Process;
  dispatch.capturePin.SetDataFormat = &CapturePin::SetDataFormat;
  dispatch.capturePin.SetDeviceState = &CapturePin::SetState;
  dispatch.captureIntersect = &CapturePin::IntersectFormat;
  dispatch.captureProperty = &CaptureFilter::HandleProperty;

  dispatch.renderFilter.Create = &FilterCreate<RenderFilter>;
  dispatch.renderFilter.Close = &FilterClose<RenderFilter>;
  dispatch.renderPin.Create = &PinCreate<RenderPin>;
  dispatch.renderPin.Close = &PinClose<RenderPin>;
  dispatch.renderPin.Process = &RenderPin::Process;
  dispatch.renderPin.SetDataFormat = &RenderPin::SetDataFormat;
  dispatch.renderPin.SetDeviceState = &RenderPin::SetState;
  dispatch.renderIntersect = &RenderPin::IntersectFormat;
  // This handler also serves two items of the codec set, so replacing it affects codec filters
  // too.
  dispatch.renderProperty = &RenderFilter::HandleProperty;

  dispatch.codecFilter.Create = &FilterCreate<CodecFilter>;
  dispatch.codecFilter.Close = &FilterClose<CodecFilter>;
  // The codec processes at filter level, where input and output are handled together. That is why
  // neither codec pin below is given a Process routine.
  dispatch.codecFilter.Process = &CodecFilter::Process;
  dispatch.codecInputPin.Create = &PinCreate<CodecInputPin>;
  dispatch.codecInputPin.Close = &PinClose<CodecInputPin>;
  dispatch.codecInputPin.SetDataFormat = &CodecInputPin::SetDataFormat;
  dispatch.codecInputPin.SetDeviceState = &CodecInputPin::SetState;
  dispatch.codecInputIntersect = &CodecInputPin::IntersectFormat;
  dispatch.codecOutputPin.Create = &PinCreate<CodecOutputPin>;
  dispatch.codecOutputPin.Close = &PinClose<CodecOutputPin>;
  dispatch.codecOutputPin.SetDataFormat = &CodecOutputPin::SetDataFormat;
  dispatch.codecOutputPin.SetDeviceState = &CodecOutputPin::SetState;
  dispatch.codecOutputIntersect = &CodecOutputPin::IntersectFormat;
  dispatch.codecProperty = &CodecFilter::HandleProperty;
  return dispatch;
}

}  // namespace tressil
