#pragma once
// The kernel-streaming descriptors from which the class driver builds one device and three filters (capture,
// render, codec) per board: dispatch tables, automation tables of the three property sets, pins with their
// flags, data ranges and allocator framing, and the filters' categories. Built once per driver image; the
// live capture range and the codec output range are shared by every board.

#include <array>

#include "Include/DataRanges.h"
#include "Platform/Streaming/Streaming.h"

namespace tressil {

// The routines the device, filters and pins dispatch to; entries left null stay empty in the tables.
struct tDriverDispatch {
  KSDEVICE_DISPATCH device{};
  KSFILTER_DISPATCH captureFilter{};
  KSFILTER_DISPATCH renderFilter{};
  KSFILTER_DISPATCH codecFilter{};
  KSPIN_DISPATCH capturePin{};
  KSPIN_DISPATCH renderPin{};
  KSPIN_DISPATCH codecOutputPin{};
  KSPIN_DISPATCH codecInputPin{};
  PFNKSINTERSECTHANDLEREX captureIntersect = nullptr;
  PFNKSINTERSECTHANDLEREX renderIntersect = nullptr;
  PFNKSINTERSECTHANDLEREX codecOutputIntersect = nullptr;
  PFNKSINTERSECTHANDLEREX codecInputIntersect = nullptr;
  // One handler serves Get and Set of a set; the codec set's ids 7 and 8 go to the render handler.
  PFNKSHANDLER captureProperty = nullptr;
  PFNKSHANDLER codecProperty = nullptr;
  PFNKSHANDLER renderProperty = nullptr;
};

class DriverDescriptors {
 public:
  // Pin flags.
  static constexpr ULONG kCaptureOutputFlags = 0x000101A4;
  static constexpr ULONG kRenderInputFlags = 0x00210184;
  static constexpr ULONG kCodecOutputFlags = 0x008101A4;
  static constexpr ULONG kCodecInputFlags = 0x00A101A4;
  // Frame size of both framed pins, and their frame counts.
  static constexpr ULONG kFrameSize = 0x1FFFF0;
  static constexpr ULONG kCaptureFrames = 16;
  static constexpr ULONG kCodecOutputFrames = 4;
  static constexpr ULONG kMaxPinsPerFilter = 4;
  static constexpr ULONG kMaxFilters = 6;

  // Codec filter pin ids.
  static constexpr ULONG kCodecOutputPinId = 0;
  static constexpr ULONG kCodecInputPinId = 1;

  DriverDescriptors() = default;
  DriverDescriptors(const DriverDescriptors&) = delete;
  DriverDescriptors& operator=(const DriverDescriptors&) = delete;

  // Builds every descriptor and links them; later calls change nothing.
  void Build(const tDriverDispatch& dispatch);
  bool Built() const { return built_; }

  const KSDEVICE_DESCRIPTOR& Device() const { return device_; }
  const KSFILTER_DESCRIPTOR& CaptureFilter() const { return filters_[0]; }
  const KSFILTER_DESCRIPTOR& RenderFilter() const { return filters_[1]; }
  const KSFILTER_DESCRIPTOR& CodecFilter() const { return filters_[2]; }

  // The single ranges that the filters rewrite.
  KS_DATARANGE_VIDEO2& CaptureRange() { return captureRange_; }
  KS_DATARANGE_VIDEO2& CodecOutputRange() { return codecOutputRange_; }

 private:
  void BuildAutomation(const tDriverDispatch& dispatch);
  void BuildPins(const tDriverDispatch& dispatch);
  void BuildFilters(const tDriverDispatch& dispatch);

  bool built_ = false;

  // Copies of the dispatch tables, so that the descriptors point at storage of their own.
  tDriverDispatch dispatch_{};

  // Data ranges and the pointer lists the pin descriptors carry.
  KS_DATARANGE_VIDEO2 captureRange_{};
  KS_DATARANGE_VIDEO2 codecOutputRange_{};
  std::array<KS_DATARANGE_VIDEO2, 12> renderRanges_{};
  std::array<KS_DATARANGE_VIDEO2, 19> codecInputRanges_{};
  PKSDATARANGE captureRangeList_[1] = {};
  PKSDATARANGE codecOutputRangeList_[1] = {};
  std::array<PKSDATARANGE, 12> renderRangeList_{};
  std::array<PKSDATARANGE, 19> codecInputRangeList_{};

  KSALLOCATOR_FRAMING_EX captureFraming_{};
  KSALLOCATOR_FRAMING_EX codecOutputFraming_{};

  // Property items and sets: capture (0, 3, 4, 7, 8), codec (2, 3, 5, 7, 8), render (1, 3, 4, 6, 7, 8).
  std::array<KSPROPERTY_ITEM, 5> captureItems_{};
  std::array<KSPROPERTY_ITEM, 5> codecItems_{};
  std::array<KSPROPERTY_ITEM, 6> renderItems_{};
  KSPROPERTY_SET propertySets_[3] = {};
  KSAUTOMATION_TABLE automation_[3] = {};

  // Pins: capture output; render input; codec output, codec input.
  KSPIN_DESCRIPTOR_EX capturePins_[1] = {};
  KSPIN_DESCRIPTOR_EX renderPins_[1] = {};
  KSPIN_DESCRIPTOR_EX codecPins_[2] = {};

  GUID captureCategories_[2] = {};
  GUID renderCategories_[2] = {};
  GUID codecCategories_[2] = {};
  KSFILTER_DESCRIPTOR filters_[3] = {};
  const KSFILTER_DESCRIPTOR* filterList_[3] = {};
  KSDEVICE_DESCRIPTOR device_{};
};

}  // namespace tressil
