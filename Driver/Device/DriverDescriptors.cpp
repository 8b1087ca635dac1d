/*
 * Builds the tables of filters, pins, properties and data ranges that the driver registers with
 * the class driver. Small helpers fill single structures, and Build links them: items to property
 * sets to automation tables, ranges and framing to pins, and both to the filters under one device
 * descriptor. The links are raw pointers into the object's own members, so a built object must
 * stay at its address while the class driver uses it. Index 0 is capture, 1 render and 2 codec in
 * the property set, automation and filter arrays alike.
 */
#include "Driver/Device/DriverDescriptors.h"

#include "Driver/Device/DriverGuids.h"
#include "Include/BoardProperties.h"

namespace tressil {
namespace {

constexpr ULONG kMinProperty = sizeof(KSPROPERTY);
constexpr ULONG kFramingFlags = 0x80000002;  // system memory, preferences only
constexpr ULONG kFileAlignment = 15;         // 16 bytes

// One handler serves both get and set, so it has to tell them apart by the request's flags.
// MinData 0 lets the class driver pass on a data buffer of any length, which leaves the size check
// to the handler.
KSPROPERTY_ITEM Item(ULONG id, PFNKSHANDLER handler) {
  KSPROPERTY_ITEM item{};
  item.PropertyId = id;
  item.GetPropertyHandler = handler;
  item.MinProperty = kMinProperty;
  item.MinData = 0;
  item.SetPropertyHandler = handler;
  return item;
}

// Describes one fixed frame size, as the lower and the upper bound are both kFrameSize. The ratio
// 1 to 1 with margin 0 stands for no compression. FileAlignment is a mask, the alignment minus
// one, so 15 asks for multiples of 16.
KSALLOCATOR_FRAMING_EX Framing(ULONG frames) {
  KSALLOCATOR_FRAMING_EX framing{};
  framing.CountItems = 1;
  framing.PinFlags = 0;
  framing.OutputCompression = {1, 1, 0};
  framing.PinWeight = 0;
  KS_FRAMING_ITEM& item = framing.FramingItem[0];
  item.MemoryType = KSMEMORY_TYPE_KERNEL_NONPAGED;
  item.BusType = KSBUSTYPE_ROOT;
  item.MemoryFlags = 0;
  item.BusFlags = 0;
  item.Flags = kFramingFlags;
  item.Frames = frames;
  item.FileAlignment = kFileAlignment;
  item.MemoryTypeWeight = 0;
  // Admits physical addresses from 0 to 4 GB minus 1.
  item.PhysicalRange = {0, 0xFFFFFFFF, 1};
  item.FramingRange = {{DriverDescriptors::kFrameSize, DriverDescriptors::kFrameSize, 1}, 0, 0};
  return framing;
}

// Fills in what the pins have in common. The descriptor keeps the pointers it is given, so
// dispatch table, ranges, name and framing must outlive it. A null framing, as the input pins
// pass, states no allocator requirements. InstancesPossible 1 allows one open instance of the pin
// per filter.
KSPIN_DESCRIPTOR_EX Pin(const KSPIN_DISPATCH* dispatch, KSPIN_DATAFLOW flow, ULONG flags, const GUID* name,
                        ULONG rangeCount, const PKSDATARANGE* ranges, const KSALLOCATOR_FRAMING_EX* framing,
                        PFNKSINTERSECTHANDLEREX intersect) {
  KSPIN_DESCRIPTOR_EX pin{};
  pin.Dispatch = dispatch;
  pin.AutomationTable = nullptr;
  // Zero counts leave the interface and the medium to the class driver's standard ones.
  pin.PinDescriptor.InterfacesCount = 0;
  pin.PinDescriptor.Interfaces = nullptr;
  pin.PinDescriptor.MediumsCount = 0;
  pin.PinDescriptor.Mediums = nullptr;
  pin.PinDescriptor.DataRangesCount = rangeCount;
  pin.PinDescriptor.DataRanges = ranges;
  pin.PinDescriptor.DataFlow = flow;
  pin.PinDescriptor.Communication = KSPIN_COMMUNICATION_BOTH;
  pin.PinDescriptor.Category = &KSCATEGORY_VIDEO;
  pin.PinDescriptor.Name = name;
  pin.Flags = flags;
  pin.InstancesPossible = 1;
  pin.InstancesNecessary = 1;
  pin.AllocatorFraming = framing;
  pin.IntersectHandler = intersect;
  return pin;
}

KSFILTER_DESCRIPTOR Filter(const KSFILTER_DISPATCH* dispatch, const KSAUTOMATION_TABLE* automation,
                           const GUID* reference, ULONG pinCount, const KSPIN_DESCRIPTOR_EX* pins,
                           const GUID* categories) {
  KSFILTER_DESCRIPTOR filter{};
  filter.Dispatch = dispatch;
  filter.AutomationTable = automation;
  filter.Version = KSFILTER_DESCRIPTOR_VERSION;
  filter.Flags = 0;
  filter.ReferenceGuid = reference;
  // The count is capped at kMaxPinsPerFilter; pins beyond it would not be exposed.
  // PinDescriptorSize below is the stride by which the class driver steps through the array.
  filter.PinDescriptorsCount =
      pinCount < DriverDescriptors::kMaxPinsPerFilter ? pinCount : DriverDescriptors::kMaxPinsPerFilter;
  filter.PinDescriptorSize = sizeof(KSPIN_DESCRIPTOR_EX);
  filter.PinDescriptors = pins;
  // The count is fixed, so each caller has to pass an array of two categories.
  filter.CategoriesCount = 2;
  filter.Categories = categories;
  return filter;
}

}  // namespace

void DriverDescriptors::Build(const tDriverDispatch& dispatch) {
  // A second call returns at once and ignores its argument, so that descriptors already handed to
  // the class driver do not change under it.
  if (built_) return;
  dispatch_ = dispatch;
  // The builders get the member copy, not the caller's argument, because pins, filters and device
  // store addresses of its fields; these would dangle once the caller's structure is gone.
  BuildAutomation(dispatch_);
  BuildPins(dispatch_);
  BuildFilters(dispatch_);
  built_ = true;
}

void DriverDescriptors::BuildAutomation(const tDriverDispatch& dispatch) {
  captureItems_ = {Item(KSPROPERTY_BOARD_ENCODERPARAMS, dispatch.captureProperty),
                   Item(KSPROPERTY_BOARD_CHIPREGISTERS, dispatch.captureProperty),
                   Item(KSPROPERTY_BOARD_VIDEOINMODE, dispatch.captureProperty),
                   Item(KSPROPERTY_BOARD_I2C, dispatch.captureProperty),
                   Item(KSPROPERTY_BOARD_RESERVED, dispatch.captureProperty)};
  codecItems_ = {Item(KSPROPERTY_BOARD_CODECPARAMS, dispatch.codecProperty),
                 Item(KSPROPERTY_BOARD_CHIPREGISTERS, dispatch.codecProperty),
                 Item(KSPROPERTY_BOARD_RAWFRAMEFORMAT, dispatch.codecProperty),
                 Item(KSPROPERTY_BOARD_I2C, dispatch.renderProperty),
                 Item(KSPROPERTY_BOARD_RESERVED, dispatch.renderProperty)};
  renderItems_ = {Item(KSPROPERTY_BOARD_DECODERPARAMS, dispatch.renderProperty),
                  Item(KSPROPERTY_BOARD_CHIPREGISTERS, dispatch.renderProperty),
                  Item(KSPROPERTY_BOARD_VIDEOOUTMODE, dispatch.renderProperty),
                  Item(KSPROPERTY_BOARD_QUEUESTATS, dispatch.renderProperty),
                  Item(KSPROPERTY_BOARD_I2C, dispatch.renderProperty),
                  Item(KSPROPERTY_BOARD_RESERVED, dispatch.renderProperty)};
  // Each set stores the count and the address of an item array filled above, so a new item is
  // picked up through size(). The trailing 0 and null declare no fast I/O handlers.
  propertySets_[0] = {&KSPROPSETID_CaptureBoard, static_cast<ULONG>(captureItems_.size()),
                      captureItems_.data(), 0, nullptr};
  propertySets_[1] = {&KSPROPSETID_RenderBoard, static_cast<ULONG>(renderItems_.size()), renderItems_.data(),
                      0, nullptr};
  propertySets_[2] = {&KSPROPSETID_CodecBoard, static_cast<ULONG>(codecItems_.size()), codecItems_.data(), 0,
                      nullptr};
  for (int i = 0; i < 3; ++i) {
    automation_[i] = {};
    automation_[i].PropertySetsCount = 1;
    automation_[i].PropertyItemSize = sizeof(KSPROPERTY_ITEM);
    automation_[i].PropertySets = &propertySets_[i];
  }
}

void DriverDescriptors::BuildPins(const tDriverDispatch& dispatch) {
  captureRange_ = MakeDataRange(eRangeKind::NtscField, eRangeCoding::Compressed);
  codecOutputRange_ = EmptyDataRange();
  renderRanges_ = RenderInputRanges();
  codecInputRanges_ = CodecInputRanges();
  captureRangeList_[0] = &captureRange_.DataRange;
  codecOutputRangeList_[0] = &codecOutputRange_.DataRange;
  // The pin descriptors take lists of pointers, not the ranges themselves, so both the ranges and
  // the lists live in members. Each list needs room for as many entries as its range array has.
  for (size_t i = 0; i < renderRanges_.size(); ++i) renderRangeList_[i] = &renderRanges_[i].DataRange;
  for (size_t i = 0; i < codecInputRanges_.size(); ++i)
    codecInputRangeList_[i] = &codecInputRanges_[i].DataRange;

  captureFraming_ = Framing(kCaptureFrames);
  codecOutputFraming_ = Framing(kCodecOutputFrames);

  capturePins_[0] = Pin(&dispatch.capturePin, KSPIN_DATAFLOW_OUT, kCaptureOutputFlags, &kCaptureOutputPinName,
                        1, captureRangeList_, &captureFraming_, dispatch.captureIntersect);
  renderPins_[0] = Pin(&dispatch.renderPin, KSPIN_DATAFLOW_IN, kRenderInputFlags, &kRenderInputPinName,
                       static_cast<ULONG>(renderRangeList_.size()), renderRangeList_.data(), nullptr,
                       dispatch.renderIntersect);
  // Stored by pin id, because the class driver numbers a filter's pins by their position in the
  // descriptor array.
  codecPins_[kCodecOutputPinId] =
      Pin(&dispatch.codecOutputPin, KSPIN_DATAFLOW_OUT, kCodecOutputFlags, &kCodecOutputPinName, 1,
          codecOutputRangeList_, &codecOutputFraming_, dispatch.codecOutputIntersect);
  codecPins_[kCodecInputPinId] = Pin(&dispatch.codecInputPin, KSPIN_DATAFLOW_IN, kCodecInputFlags,
                                     &kCodecInputPinName, static_cast<ULONG>(codecInputRangeList_.size()),
                                     codecInputRangeList_.data(), nullptr, dispatch.codecInputIntersect);
}

void DriverDescriptors::BuildFilters(const tDriverDispatch& dispatch) {
  captureCategories_[0] = KSCATEGORY_VIDEO;
  captureCategories_[1] = KSCATEGORY_CAPTURE;
  renderCategories_[0] = KSCATEGORY_VIDEO;
  renderCategories_[1] = KSCATEGORY_RENDER;
  codecCategories_[0] = KSCATEGORY_VIDEO;
  codecCategories_[1] = KSCATEGORY_ENCODER;
  filters_[0] = Filter(&dispatch.captureFilter, &automation_[0], &kCaptureFilterReference, 1, capturePins_,
                       captureCategories_);
  filters_[1] = Filter(&dispatch.renderFilter, &automation_[1], &kRenderFilterReference, 1, renderPins_,
                       renderCategories_);
  // The only filter with two pins; the count passed here must match the entries that BuildPins
  // filled in codecPins_.
  filters_[2] =
      Filter(&dispatch.codecFilter, &automation_[2], &kCodecFilterReference, 2, codecPins_, codecCategories_);
  filterList_[0] = &filters_[0];
  filterList_[1] = &filters_[1];
  filterList_[2] = &filters_[2];
  device_ = {};
  device_.Dispatch = &dispatch.device;
  // Has to match the entries set in filterList_ above: a filter added there stays unregistered
  // until this count grows too.
  device_.FilterDescriptorsCount = 3;
  device_.FilterDescriptors = filterList_;
  device_.Version = KSDEVICE_DESCRIPTOR_VERSION;
  device_.Flags = 0;
}

}  // namespace tressil
