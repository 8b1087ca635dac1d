/*
 * Defines the data layouts that a driver and the kernel-streaming class driver hand each other,
 * with almost no behaviour of its own. A device descriptor leads to filter descriptors, each of
 * those to pin descriptors, and the dispatch and automation tables hung on them supply the
 * driver's callbacks. Those callbacks receive the live device, filter and pin records, each of
 * which points back to its descriptor and to the class driver's private object. Stream data
 * reaches a driver either through stream pointers over queued frames or through the process-pin
 * index given to a filter's Process. Counts and pointers travel in pairs that nothing here checks,
 * so a table and its count must be changed together.
 */
#pragma once
// The kernel-streaming class driver's records: descriptors, dispatch tables, automation tables, the device,
// filter and pin objects, stream headers, stream pointers and their offsets, mappings, gates, process pins.

#include "Platform/Formats/FormatGuids.h"
#include "Platform/Formats/KsDataFormats.h"
#include "Platform/Kernel/Kernel.h"

struct KSDEVICE;
struct KSFILTER;
struct KSPIN;
struct KSSTREAM_POINTER;
struct KSPROCESSPIN_INDEXENTRY;
using PKSDEVICE = KSDEVICE*;
using PKSFILTER = KSFILTER*;
using PKSPIN = KSPIN*;
using PKSSTREAM_POINTER = KSSTREAM_POINTER*;
using PKSPROCESSPIN_INDEXENTRY = KSPROCESSPIN_INDEXENTRY*;
using KSOBJECT_BAG = PVOID;
using PFNKSFREE = void (*)(PVOID data);

enum KSSTATE { KSSTATE_STOP = 0, KSSTATE_ACQUIRE = 1, KSSTATE_PAUSE = 2, KSSTATE_RUN = 3 };
// Starts at 1, so a zero-initialised KSPIN has a DataFlow that is neither direction until it is
// filled in.
enum KSPIN_DATAFLOW { KSPIN_DATAFLOW_IN = 1, KSPIN_DATAFLOW_OUT = 2 };
// BOTH is SINK and SOURCE combined (1 | 2 = 3), while BRIDGE is a value of its own; testing for
// the SINK bit therefore matches BOTH but not BRIDGE.
enum KSPIN_COMMUNICATION {
  KSPIN_COMMUNICATION_NONE = 0,
  KSPIN_COMMUNICATION_SINK = 1,
  KSPIN_COMMUNICATION_SOURCE = 2,
  KSPIN_COMMUNICATION_BOTH = 3,
  KSPIN_COMMUNICATION_BRIDGE = 4
};
enum KSSTREAM_POINTER_STATE { KSSTREAM_POINTER_STATE_UNLOCKED = 0, KSSTREAM_POINTER_STATE_LOCKED = 1 };

// Shares its value with STATUS_NOT_FOUND, so a caller can't tell the two apart and a switch can't
// have a case for both.
inline constexpr NTSTATUS STATUS_PROPERTY_NOT_FOUND = STATUS_NOT_FOUND;

// Property requests.
struct KSIDENTIFIER {
  GUID Set;
  ULONG Id;
  ULONG Flags;
};
using KSPROPERTY = KSIDENTIFIER;
using PKSIDENTIFIER = KSIDENTIFIER*;
using PKSPROPERTY = KSPROPERTY*;
// A 16-byte GUID and two 4-byte ULONGs make 24. Instance data in a request starts right after
// that, so growing this record would shift every field behind it.
static_assert(sizeof(KSPROPERTY) == 24);

// These are bits tested against KSIDENTIFIER::Flags, which may carry others as well; mask with &
// and don't compare the whole field.
inline constexpr ULONG KSPROPERTY_TYPE_GET = 0x00000001;
inline constexpr ULONG KSPROPERTY_TYPE_SET = 0x00000002;
inline constexpr ULONG KSPROPERTY_TYPE_BASICSUPPORT = 0x00000200;

using PFNKSHANDLER = NTSTATUS (*)(PIRP irp, PKSIDENTIFIER request, PVOID data);

// Tables of these are usually filled by position, so inserting or reordering fields would silently
// move sizes and handlers into the wrong slots. The same handler type serves get, set and support
// requests.
struct KSPROPERTY_ITEM {
  ULONG PropertyId;
  PFNKSHANDLER GetPropertyHandler;
  ULONG MinProperty;  // bytes of the request (KSPROPERTY and instance data) at least
  ULONG MinData;      // bytes of the property data at least; a Get with an empty buffer asks for it
  PFNKSHANDLER SetPropertyHandler;
  const void* Values;
  ULONG RelationsCount;
  const void* Relations;
  PFNKSHANDLER SupportHandler;
  ULONG SerializedSize;
};
using PKSPROPERTY_ITEM = KSPROPERTY_ITEM*;

struct KSPROPERTY_SET {
  const GUID* Set;
  ULONG PropertiesCount;
  const KSPROPERTY_ITEM* PropertyItem;
  ULONG FastIoCount;
  const void* FastIoTable;
};

// PropertyItemSize is the byte size of one KSPROPERTY_ITEM, 72 with 8-byte pointers. The method
// and event tables are untyped here, so the compiler can't check what is put in them.
struct KSAUTOMATION_TABLE {
  ULONG PropertySetsCount;
  ULONG PropertyItemSize;
  const KSPROPERTY_SET* PropertySets;
  ULONG MethodSetsCount;
  ULONG MethodItemSize;
  const void* MethodSets;
  ULONG EventSetsCount;
  ULONG EventItemSize;
  const void* EventSets;
};
using PKSAUTOMATION_TABLE = const KSAUTOMATION_TABLE*;

struct KSPIN_INTERFACE {
  GUID Set;
  ULONG Id;
  ULONG Flags;
};
using KSPIN_MEDIUM = KSPIN_INTERFACE;

// A pin's identification in a data intersection request.
struct KSP_PIN {
  // Has to stay first: a handler given a PKSIDENTIFIER can then treat the same address as a
  // PKSP_PIN. PinId sits at offset 24, so the request must be longer than a bare KSPROPERTY before
  // it may be read; the whole record takes 32 bytes.
  KSPROPERTY Property;
  ULONG PinId;
  ULONG Reserved;
};
using PKSP_PIN = KSP_PIN*;

// The pin descriptor proper.
struct KSPIN_DESCRIPTOR {
  ULONG InterfacesCount;
  const KSPIN_INTERFACE* Interfaces;
  ULONG MediumsCount;
  const KSPIN_MEDIUM* Mediums;
  ULONG DataRangesCount;
  // An array of pointers, not of records: ranges differ in length, since a format-specific range
  // extends KSDATARANGE, and couldn't be indexed by a fixed stride.
  const PKSDATARANGE* DataRanges;
  KSPIN_DATAFLOW DataFlow;
  KSPIN_COMMUNICATION Communication;
  const GUID* Category;
  const GUID* Name;
  ULONG ConstrainedDataRangesCount;
  const PKSDATARANGE* ConstrainedDataRanges;
};

// Allocator framing: one framing item (the system uses no more).
struct KS_FRAMING_RANGE {
  ULONG MinFrameSize;
  ULONG MaxFrameSize;
  ULONG Stepping;
};
struct KS_FRAMING_RANGE_WEIGHTED {
  KS_FRAMING_RANGE Range;
  ULONG InPlaceWeight;
  ULONG NotInPlaceWeight;
};
struct KS_COMPRESSION {
  ULONG RatioNumerator;
  ULONG RatioDenominator;
  ULONG RatioConstantMargin;
};
struct KS_FRAMING_ITEM {
  GUID MemoryType;
  GUID BusType;
  ULONG MemoryFlags;
  ULONG BusFlags;
  ULONG Flags;
  ULONG Frames;  // frames in the pin's queue
  ULONG FileAlignment;
  ULONG MemoryTypeWeight;
  KS_FRAMING_RANGE PhysicalRange;
  KS_FRAMING_RANGE_WEIGHTED FramingRange;  // MaxFrameSize is the frame size
};
struct KSALLOCATOR_FRAMING_EX {
  ULONG CountItems;
  ULONG PinFlags;
  KS_COMPRESSION OutputCompression;
  ULONG PinWeight;
  // Room for exactly one item, so CountItems must not exceed 1; a larger count would send a reader
  // past the end of the record.
  KS_FRAMING_ITEM FramingItem[1];
};
using PKSALLOCATOR_FRAMING_EX = KSALLOCATOR_FRAMING_EX*;

inline constexpr GUID KSMEMORY_TYPE_KERNEL_NONPAGED = {
    0x4A6D5FC4, 0x7895, 0x11D2, {0x87, 0xCE, 0x00, 0x60, 0x08, 0x93, 0x2D, 0x45}};
// Equal to the null GUID, so a framing item whose BusType was left zeroed compares equal to this
// bus type.
inline constexpr GUID KSBUSTYPE_ROOT = GUID_NULL;

using PFNKSPINIRP = NTSTATUS (*)(PKSPIN pin, PIRP irp);
using PFNKSPIN = NTSTATUS (*)(PKSPIN pin);
using PFNKSPINVOID = void (*)(PKSPIN pin);
using PFNKSPINSETDEVICESTATE = NTSTATUS (*)(PKSPIN pin, KSSTATE toState, KSSTATE fromState);
using PFNKSPINSETDATAFORMAT = NTSTATUS (*)(PKSPIN pin, PKSDATAFORMAT oldFormat, PVOID oldAttributeList,
                                           const KSDATARANGE* dataRange, const void* attributeRange);
// The handler's first argument is the filter (PKSFILTER).
using PFNKSINTERSECTHANDLEREX = NTSTATUS (*)(PVOID context, PIRP irp, PKSP_PIN pin,
                                             PKSDATARANGE callerDataRange, PKSDATARANGE descriptorDataRange,
                                             ULONG bufferSize, PVOID data, PULONG dataSize);
using PFNKSFILTERIRP = NTSTATUS (*)(PKSFILTER filter, PIRP irp);
using PFNKSFILTERPROCESS = NTSTATUS (*)(PKSFILTER filter, PKSPROCESSPIN_INDEXENTRY processPinsIndex);
using PFNKSFILTERVOID = void (*)(PKSFILTER filter);

// Pin callbacks. SetDeviceState takes the new state before the old one; both are KSSTATE, so
// swapped arguments compile without complaint.
struct KSPIN_DISPATCH {
  PFNKSPINIRP Create;
  PFNKSPINIRP Close;
  PFNKSPIN Process;
  PFNKSPINVOID Reset;
  PFNKSPINSETDATAFORMAT SetDataFormat;
  PFNKSPINSETDEVICESTATE SetDeviceState;
  PFNKSPIN Connect;
  PFNKSPINVOID Disconnect;
  const void* Clock;
  const void* Allocator;
};

// Single bits, combined with | in KSPIN_DESCRIPTOR_EX::Flags; for example asynchronous processing
// with mappings is 0x008 | 0x100 = 0x108. GENERATE_MAPPINGS also changes the units of the stream
// pointer offsets, so code that reads those offsets must change along with it.
inline constexpr ULONG KSPIN_FLAG_DISPATCH_LEVEL_PROCESSING = 0x00000002;
inline constexpr ULONG KSPIN_FLAG_HYPERCRITICAL_PROCESSING = 0x00000004;
inline constexpr ULONG KSPIN_FLAG_ASYNCHRONOUS_PROCESSING = 0x00000008;
inline constexpr ULONG KSPIN_FLAG_DO_NOT_INITIATE_PROCESSING = 0x00000010;
inline constexpr ULONG KSPIN_FLAG_INITIATE_PROCESSING_ON_EVERY_ARRIVAL = 0x00000020;
inline constexpr ULONG KSPIN_FLAG_FRAMES_NOT_REQUIRED_FOR_PROCESSING = 0x00000040;
inline constexpr ULONG KSPIN_FLAG_ENFORCE_FIFO = 0x00000080;
inline constexpr ULONG KSPIN_FLAG_GENERATE_MAPPINGS = 0x00000100;
inline constexpr ULONG KSPIN_FLAG_DISTINCT_TRAILING_EDGE = 0x00000200;
inline constexpr ULONG KSPIN_FLAG_PROCESS_IN_RUN_STATE_ONLY = 0x00010000;
inline constexpr ULONG KSPIN_FLAG_GENERATE_EOS_EVENTS = 0x00200000;
inline constexpr ULONG KSPIN_FLAG_SOME_FRAMES_REQUIRED_FOR_PROCESSING = 0x00800000;

struct KSPIN_DESCRIPTOR_EX {
  const KSPIN_DISPATCH* Dispatch;
  const KSAUTOMATION_TABLE* AutomationTable;
  KSPIN_DESCRIPTOR PinDescriptor;
  ULONG Flags;
  ULONG InstancesPossible;
  ULONG InstancesNecessary;
  const KSALLOCATOR_FRAMING_EX* AllocatorFraming;
  PFNKSINTERSECTHANDLEREX IntersectHandler;
};
using PKSPIN_DESCRIPTOR_EX = KSPIN_DESCRIPTOR_EX*;

struct KSFILTER_DISPATCH {
  PFNKSFILTERIRP Create;
  PFNKSFILTERIRP Close;
  PFNKSFILTERPROCESS Process;
  PFNKSFILTERVOID Reset;
};

// Each version constant belongs to its own descriptor type. They differ (all bits set here, 0x100
// for the device), so one can't stand in for the other.
inline constexpr ULONG KSFILTER_DESCRIPTOR_VERSION = 0xFFFFFFFF;
inline constexpr ULONG KSDEVICE_DESCRIPTOR_VERSION = 0x100;

// Declared but not defined, so a filter descriptor can point to nodes, connections and a component
// id, but code including just this header can't index or size them.
struct KSNODE_DESCRIPTOR;
struct KSTOPOLOGY_CONNECTION;
struct KSCOMPONENTID;

struct KSFILTER_DESCRIPTOR {
  const KSFILTER_DISPATCH* Dispatch;
  const KSAUTOMATION_TABLE* AutomationTable;
  ULONG Version;
  ULONG Flags;
  const GUID* ReferenceGuid;
  ULONG PinDescriptorsCount;
  // Bytes from one pin descriptor to the next, sizeof(KSPIN_DESCRIPTOR_EX) for a plain array. A
  // pin's id is its index in PinDescriptors, so reordering that array renumbers the pins.
  ULONG PinDescriptorSize;
  const KSPIN_DESCRIPTOR_EX* PinDescriptors;
  ULONG CategoriesCount;
  const GUID* Categories;
  ULONG NodeDescriptorsCount;
  ULONG NodeDescriptorSize;
  const KSNODE_DESCRIPTOR* NodeDescriptors;
  ULONG ConnectionsCount;
  const KSTOPOLOGY_CONNECTION* Connections;
  const KSCOMPONENTID* ComponentId;
};
using PKSFILTER_DESCRIPTOR = const KSFILTER_DESCRIPTOR*;

using PFNKSDEVICECREATE = NTSTATUS (*)(PKSDEVICE device);
using PFNKSDEVICEPNPSTART = NTSTATUS (*)(PKSDEVICE device, PIRP irp, PCM_RESOURCE_LIST translatedResourceList,
                                         PCM_RESOURCE_LIST untranslatedResourceList);
using PFNKSDEVICE = NTSTATUS (*)(PKSDEVICE device);
using PFNKSDEVICEIRP = NTSTATUS (*)(PKSDEVICE device, PIRP irp);
using PFNKSDEVICEIRPVOID = void (*)(PKSDEVICE device, PIRP irp);
using PFNKSDEVICEQUERYCAPABILITIES = NTSTATUS (*)(PKSDEVICE device, PIRP irp,
                                                  PDEVICE_CAPABILITIES capabilities);

// The query callbacks return a status and can refuse, whereas CancelStop, Stop, CancelRemove,
// Remove and SurpriseRemoval return nothing: they have no way to report failure and must finish
// their work.
struct KSDEVICE_DISPATCH {
  PFNKSDEVICECREATE Add;
  PFNKSDEVICEPNPSTART Start;
  PFNKSDEVICE PostStart;
  PFNKSDEVICEIRP QueryStop;
  PFNKSDEVICEIRPVOID CancelStop;
  PFNKSDEVICEIRPVOID Stop;
  PFNKSDEVICEIRP QueryRemove;
  PFNKSDEVICEIRPVOID CancelRemove;
  PFNKSDEVICEIRPVOID Remove;
  PFNKSDEVICEQUERYCAPABILITIES QueryCapabilities;
  PFNKSDEVICEIRPVOID SurpriseRemoval;
  const void* QueryPower;
  const void* SetPower;
  const void* QueryInterface;
};

struct KSDEVICE_DESCRIPTOR {
  const KSDEVICE_DISPATCH* Dispatch;
  ULONG FilterDescriptorsCount;
  // An array of pointers to filter descriptors, unlike PinDescriptors, which is an array of the
  // records themselves.
  const KSFILTER_DESCRIPTOR* const* FilterDescriptors;
  ULONG Version;
  ULONG Flags;
};
using PKSDEVICE_DESCRIPTOR = const KSDEVICE_DESCRIPTOR*;

namespace ztc::ks {
// Forward declarations suffice because the public records hold just pointers to these classes.
// Including KsObjects.h instead would be circular, as it includes this header.
class DeviceObject;
class FilterObject;
class PinObject;
class StreamPointerObject;
}  // namespace ztc::ks

struct KSDEVICE {
  const KSDEVICE_DESCRIPTOR* Descriptor;
  KSOBJECT_BAG Bag;
  PVOID Context;
  PDEVICE_OBJECT FunctionalDeviceObject;
  PDEVICE_OBJECT PhysicalDeviceObject;
  PDEVICE_OBJECT NextDeviceObject;
  BOOLEAN Started;
  // Leads back to the DeviceObject that embeds this record, so both live and die together.
  // Filters, pins and stream pointers follow the same pattern.
  ztc::ks::DeviceObject* Object;  // the class driver's own
};

struct KSFILTER {
  const KSFILTER_DESCRIPTOR* Descriptor;
  KSOBJECT_BAG Bag;
  PVOID Context;
  ztc::ks::FilterObject* Object;
};

struct KSPIN {
  const KSPIN_DESCRIPTOR_EX* Descriptor;
  KSOBJECT_BAG Bag;
  PVOID Context;
  ULONG Id;
  KSPIN_COMMUNICATION Communication;
  BOOLEAN ConnectionIsExternal;
  KSPIN_INTERFACE ConnectionInterface;
  KSPIN_MEDIUM ConnectionMedium;
  PKSDATAFORMAT ConnectionFormat;
  PVOID AttributeList;
  ULONG StreamHeaderSize;  // bytes of each frame's stream header, set by the pin's Create
  KSPIN_DATAFLOW DataFlow;
  KSSTATE DeviceState;
  KSSTATE ClientState;
  ztc::ks::PinObject* Object;
};

// A time in units of Numerator / Denominator times 100 ns: with both at 1, a Time of 10,000,000 is
// one second. A zeroed record has a zero Denominator, so check it before dividing.
struct KSTIME {
  LONGLONG Time;
  ULONG Numerator;
  ULONG Denominator;
};

inline constexpr ULONG KSSTREAM_HEADER_OPTIONSF_SPLICEPOINT = 0x00000001;
// Says that PresentationTime holds a real time; DURATIONVALID does the same for Duration. Without
// the bit, a zero in the field can't be told from a time of zero.
inline constexpr ULONG KSSTREAM_HEADER_OPTIONSF_TIMEVALID = 0x00000010;
inline constexpr ULONG KSSTREAM_HEADER_OPTIONSF_DURATIONVALID = 0x00000100;
inline constexpr ULONG KSSTREAM_HEADER_OPTIONSF_ENDOFSTREAM = 0x00000200;

// FrameExtent is the capacity of the buffer at Data and DataUsed the valid bytes in it, so
// DataUsed must not exceed FrameExtent.
struct KSSTREAM_HEADER {
  ULONG Size;
  ULONG TypeSpecificFlags;
  KSTIME PresentationTime;
  LONGLONG Duration;
  ULONG FrameExtent;
  ULONG DataUsed;
  PVOID Data;
  ULONG OptionsFlags;
  ULONG Reserved;
};
using PKSSTREAM_HEADER = KSSTREAM_HEADER*;
static_assert(sizeof(KSSTREAM_HEADER) == 56);

// One physically contiguous piece of a frame's buffer. Neighbouring entries need not be adjacent
// on the bus, so hardware must be given each entry's address and length separately.
struct KSMAPPING {
  PHYSICAL_ADDRESS PhysicalAddress;
  ULONG ByteCount;
  ULONG Alignment;
};
using PKSMAPPING = KSMAPPING*;
static_assert(sizeof(KSMAPPING) == 16);

// With GENERATE_MAPPINGS, Count and Remaining are mappings; otherwise bytes.
struct KSSTREAM_POINTER_OFFSET {
  // The pin's GENERATE_MAPPINGS flag decides which member is meaningful; nothing in the record
  // itself tells. For a frame of 8 pages of 4096 bytes, Count is 8 with mappings and 32768
  // without, so mixing the two gives wildly wrong lengths.
  union {
    PUCHAR Data;
    PKSMAPPING Mappings;
  };
  ULONG Alignment;
  ULONG Count;
  ULONG Remaining;
};
using PKSSTREAM_POINTER_OFFSET = KSSTREAM_POINTER_OFFSET*;

// Offset points at a member of this same record, so a plain struct copy leaves the copy's Offset
// aimed at the source's OffsetIn or OffsetOut. Whoever copies one must point Offset at the copy's
// own member again.
struct KSSTREAM_POINTER {
  PVOID Context;  // the clone's context area
  PKSPIN Pin;
  PKSSTREAM_HEADER StreamHeader;
  PKSSTREAM_POINTER_OFFSET Offset;  // OffsetIn for input pins, OffsetOut for output pins
  KSSTREAM_POINTER_OFFSET OffsetIn;
  KSSTREAM_POINTER_OFFSET OffsetOut;
  ztc::ks::StreamPointerObject* Object;
};

using PFNKSSTREAMPOINTER = void (*)(PKSSTREAM_POINTER streamPointer);

struct KSGATE {
  // Signed, so it can fall below 0 when inputs are turned off repeatedly. Pin and filter gates
  // start at 1, which is open; one input turned off brings that to 0 and holds processing back.
  LONG Count;  // processing may run while it is above 0
  KSGATE* NextGate;
};
using PKSGATE = KSGATE*;

// One pin's share of a filter Process call. With BytesAvailable at 4096 and BytesUsed set to 1024,
// the stream moves on by 1024 bytes; BytesUsed must stay within BytesAvailable. On an output pin
// the available bytes are room to fill.
struct KSPROCESSPIN {
  PKSPIN Pin;
  PKSSTREAM_POINTER StreamPointer;
  KSPROCESSPIN* InPlaceCounterpart;
  KSPROCESSPIN* DelegateBranch;
  KSPROCESSPIN* CopySource;
  PVOID Data;
  ULONG BytesAvailable;
  ULONG BytesUsed;  // set by the filter's Process; the class driver advances by it
  ULONG Flags;
  BOOLEAN Terminate;  // set by the filter's Process: the frame ends with this call
};
using PKSPROCESSPIN = KSPROCESSPIN*;

// The index has one entry per pin id, and Pins lists that id's instances. Count can be 0 when no
// instance is open, so check it before reading Pins[0].
struct KSPROCESSPIN_INDEXENTRY {
  PKSPROCESSPIN* Pins;
  ULONG Count;
};
