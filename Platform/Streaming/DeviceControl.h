#pragma once
// The narrow device-control interface by which user mode reaches the kernel-streaming drivers: enumerate the
// filters of the booted devices, open a filter, create a pin with a format, change its state, send property
// requests, submit frames to an input pin and collect frames from an output pin. Every call returns the
// driver's or the class driver's NTSTATUS; HresultFromStatus maps one to the HRESULT user mode reports.
//
// Boot: the first enumeration of a process loads the driver plug-in of the boot configuration, calls its
// entry and adds and starts one device per device of the configuration. The machine layer (Platform/Machine)
// gives the default, the system's driver on the boards of the machine; tests may set their own with
// SetBootConfiguration before that.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Com/Unknown.h"
#include "Platform/Hardware/DeviceModel.h"
#include "Platform/Streaming/KsTypes.h"

namespace ztc::ks {

struct BootConfiguration {
  std::filesystem::path driverImage;  // the driver plug-in
  std::string serviceName;            // its service key name
  std::function<std::vector<std::shared_ptr<hw::IPciDevice>>()> devices;
};
// What boots when SetBootConfiguration gave nothing; without either, a boot starts no device.
void SetDefaultBootConfiguration(BootConfiguration configuration);
// Takes effect at the next boot (the first enumeration, or the first after ShutdownDevices).
void SetBootConfiguration(BootConfiguration configuration);
// Stops and removes every device and unloads the driver; open handles must be closed first.
void ShutdownDevices();
// The status of the last boot (STATUS_SUCCESS also when the machine has no boards).
NTSTATUS BootStatus();

struct FilterInfo {
  ULONG device = 0;  // index of the booted device
  ULONG filter = 0;  // index of the filter descriptor on it
  GUID referenceGuid{};
  std::vector<GUID> categories;
  ULONG pinCount = 0;
  std::vector<GUID> propertySets;  // of the filter's automation table
};

struct PinInfo {
  KSPIN_DATAFLOW dataFlow = KSPIN_DATAFLOW_IN;
  ULONG instancesPossible = 0;
  std::vector<std::vector<UCHAR>> ranges;  // each data range, FormatSize bytes
  ULONG frames = 0;                        // allocator framing; 0 when the pin gives none
  ULONG frameSize = 0;
};
// The descriptor of a filter's pin.
NTSTATUS GetPinInfo(ULONG device, ULONG filter, ULONG pinId, PinInfo* info);
// Every filter of every started device, device by device, in descriptor order. Boots on first use.
std::vector<FilterInfo> EnumerateFilters();

using KsHandle = std::uint64_t;  // 0 is never a handle

struct FrameInfo {
  ULONG dataUsed = 0;
  ULONG optionsFlags = 0;
  ULONG typeSpecificFlags = 0;
  LONGLONG presentationTime = 0;
  LONGLONG duration = 0;
};

NTSTATUS OpenFilter(ULONG device, ULONG filter, KsHandle* handle);
// The format must match one of the pin's data ranges and be accepted by the pin's format routine
// (STATUS_NO_MATCH otherwise); STATUS_DEVICE_BUSY when the pin's instances are used up.
NTSTATUS CreatePin(KsHandle filter, ULONG pinId, const KSDATAFORMAT* format, KsHandle* pin);
// A new connection format for an open pin: matched against its ranges, then its format routine decides (with
// the old format given); the pin keeps its old format on any failure.
NTSTATUS SetPinFormat(KsHandle pin, const KSDATAFORMAT* format);
// Steps through every state in between; a failing step leaves the pin in the state before it.
NTSTATUS SetPinState(KsHandle pin, KSSTATE state);
NTSTATUS GetPinState(KsHandle pin, KSSTATE* state);
// request: a KSPROPERTY followed by instance data, requestLength bytes in all. *bytesReturned: the
// Information of the request (the size for a size query).
NTSTATUS PropertyRequest(KsHandle object, const KSPROPERTY* request, ULONG requestLength, void* data,
                         ULONG dataLength, ULONG* bytesReturned);
// The Set requests of this process that reached a driver's property handlers so far (a trace, as the kernel's
// debugger has one: a test sees whether a client wrote anything at all).
ULONG PropertySetRequests();
// KSPROPERTY_TYPE_GET and KSPROPERTY_TYPE_SET as the object's automation table serves the property;
// STATUS_NOT_FOUND when it does not list it.
NTSTATUS PropertySupport(KsHandle object, const GUID& set, ULONG id, ULONG* flags);
// The pin's intersect handler on each of its ranges in turn, the first that answers other than
// STATUS_NO_MATCH.
NTSTATUS DataIntersection(KsHandle filter, ULONG pinId, const KSDATARANGE* callerRange, void* buffer,
                          ULONG length, ULONG* dataSize);
// Queues one frame on an input pin; its data is copied.
NTSTATUS SubmitFrame(KsHandle pin, const void* data, ULONG length, const FrameInfo& info);
// Waits up to timeoutMs for the next completed frame of an output pin, copies its data (at most length bytes)
// and returns the frame to the pin's queue. STATUS_TIMEOUT when none came.
NTSTATUS CollectFrame(KsHandle pin, void* buffer, ULONG length, FrameInfo* info, ULONG timeoutMs);
// Frames of an input pin still queued or held by the driver.
ULONG PendingFrames(KsHandle pin);
// Frames of an output pin that the driver has taken up (its leading edge has left them, or a clone holds
// them) and that have not been collected yet, the completed ones included.
ULONG FramesInProgress(KsHandle pin);
// A pin is stopped and closed; a filter closes after its pins.
NTSTATUS CloseHandle(KsHandle handle);

// A driver status as user mode reports it: through the kernel's status-to-Win32 table, then
// HRESULT_FROM_WIN32.
HRESULT HresultFromStatus(NTSTATUS status);

}  // namespace ztc::ks
