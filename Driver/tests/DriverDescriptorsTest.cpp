// The descriptors the class driver builds the device, filters and pins from.

#include "Driver/Device/DriverDescriptors.h"

#include <gtest/gtest.h>

#include "Driver/Device/DriverGuids.h"
#include "Include/BoardProperties.h"

namespace tressil {
namespace {

// The three handlers are never called, only compared by address. Their different return values
// keep the bodies distinct, so a linker that folds identical functions cannot give two of them the
// same address.
NTSTATUS CaptureHandler(PIRP, PKSIDENTIFIER, PVOID) {
  return 1;
}
NTSTATUS CodecHandler(PIRP, PKSIDENTIFIER, PVOID) {
  return 2;
}
NTSTATUS RenderHandler(PIRP, PKSIDENTIFIER, PVOID) {
  return 3;
}

class Descriptors : public ::testing::Test {
 protected:
  // The handlers have to be in the dispatch before Build runs, since the tests expect to find them
  // in the finished property tables.
  void SetUp() override {
    dispatch_.captureProperty = &CaptureHandler;
    dispatch_.codecProperty = &CodecHandler;
    dispatch_.renderProperty = &RenderHandler;
    descriptors_.Build(dispatch_);
  }
  tDriverDispatch dispatch_;
  DriverDescriptors descriptors_;
};

// The pin lists its ranges as pointers to the generic KSDATARANGE, which is the first member of
// the video range, so the cast gives back the whole structure. It returns a reference to the pin's
// own range, not a copy, which the address comparisons further down rely on.
const KS_DATARANGE_VIDEO2& Range(const KSPIN_DESCRIPTOR_EX& pin, ULONG index) {
  return *reinterpret_cast<const KS_DATARANGE_VIDEO2*>(pin.PinDescriptor.DataRanges[index]);
}

TEST_F(Descriptors, DeviceHasTheThreeFiltersInOrder) {
  const KSDEVICE_DESCRIPTOR& device = descriptors_.Device();
  EXPECT_EQ(device.Version, 0x100u);
  ASSERT_EQ(device.FilterDescriptorsCount, 3u);
  // Rows are matched to the device's filters by index, so a changed order fails even if all three
  // filters are present.
  const struct {
    const GUID* reference;
    GUID category;
    ULONG pins;
  } expected[] = {{&kCaptureFilterReference, KSCATEGORY_CAPTURE, 1},
                  {&kRenderFilterReference, KSCATEGORY_RENDER, 1},
                  {&kCodecFilterReference, KSCATEGORY_ENCODER, 2}};
  for (int i = 0; i < 3; ++i) {
    const KSFILTER_DESCRIPTOR& filter = *device.FilterDescriptors[i];
    EXPECT_EQ(*filter.ReferenceGuid, *expected[i].reference) << i;
    EXPECT_EQ(filter.Version, KSFILTER_DESCRIPTOR_VERSION);
    EXPECT_EQ(filter.Flags, 0u);
    ASSERT_EQ(filter.CategoriesCount, 2u);
    EXPECT_EQ(filter.Categories[0], KSCATEGORY_VIDEO);
    EXPECT_EQ(filter.Categories[1], expected[i].category);
    EXPECT_EQ(filter.PinDescriptorsCount, expected[i].pins);
    // The class driver steps from pin to pin by this size. A wrong value would go unnoticed on the
    // filters with one pin and misplace the second pin of the codec filter.
    EXPECT_EQ(filter.PinDescriptorSize, sizeof(KSPIN_DESCRIPTOR_EX));
    EXPECT_EQ(filter.NodeDescriptorsCount, 0u);
    EXPECT_EQ(filter.ConnectionsCount, 0u);
  }
}

TEST_F(Descriptors, PinsFlagsRangesAndFraming) {
  // One row for each pin of the three filters. The two output pins bring allocator framing, with
  // 16 frames for capture and 4 for the codec, and the two input pins bring none.
  const struct {
    const KSPIN_DESCRIPTOR_EX* pin;
    KSPIN_DATAFLOW flow;
    ULONG flags;
    const GUID* name;
    ULONG ranges;
    ULONG frames;  // 0: no framing
  } pins[] = {
      {&descriptors_.CaptureFilter().PinDescriptors[0], KSPIN_DATAFLOW_OUT, 0x000101A4,
       &kCaptureOutputPinName, 1, 16},
      {&descriptors_.RenderFilter().PinDescriptors[0], KSPIN_DATAFLOW_IN, 0x00210184, &kRenderInputPinName,
       12, 0},
      {&descriptors_.CodecFilter().PinDescriptors[0], KSPIN_DATAFLOW_OUT, 0x008101A4, &kCodecOutputPinName, 1,
       4},
      {&descriptors_.CodecFilter().PinDescriptors[1], KSPIN_DATAFLOW_IN, 0x00A101A4, &kCodecInputPinName, 19,
       0},
  };
  for (const auto& p : pins) {
    const KSPIN_DESCRIPTOR_EX& pin = *p.pin;
    EXPECT_EQ(pin.PinDescriptor.DataFlow, p.flow);
    EXPECT_EQ(pin.Flags, p.flags);
    EXPECT_EQ(*pin.PinDescriptor.Name, *p.name);
    EXPECT_EQ(*pin.PinDescriptor.Category, KSCATEGORY_VIDEO);
    EXPECT_EQ(pin.PinDescriptor.Communication, KSPIN_COMMUNICATION_BOTH);
    EXPECT_EQ(pin.PinDescriptor.InterfacesCount, 0u);
    EXPECT_EQ(pin.PinDescriptor.MediumsCount, 0u);
    EXPECT_EQ(pin.InstancesPossible, 1u);
    EXPECT_EQ(pin.InstancesNecessary, 1u);
    EXPECT_EQ(pin.AutomationTable, nullptr);
    ASSERT_EQ(pin.PinDescriptor.DataRangesCount, p.ranges);
    // Every range must declare the full size of the video structure, not that of the generic
    // header, or its video part would not count as belonging to it.
    for (ULONG r = 0; r < p.ranges; ++r) EXPECT_EQ(Range(pin, r).DataRange.FormatSize, 320u);
    if (p.frames == 0) {
      EXPECT_EQ(pin.AllocatorFraming, nullptr);
      // Without framing there is nothing more to check, and the lines below would follow a null
      // pointer.
      continue;
    }
    ASSERT_NE(pin.AllocatorFraming, nullptr);
    const KSALLOCATOR_FRAMING_EX& framing = *pin.AllocatorFraming;
    EXPECT_EQ(framing.CountItems, 1u);
    const KS_FRAMING_ITEM& item = framing.FramingItem[0];
    EXPECT_EQ(item.MemoryType, KSMEMORY_TYPE_KERNEL_NONPAGED);
    EXPECT_EQ(item.Flags, 0x80000002u);
    EXPECT_EQ(item.Frames, p.frames);
    // The alignment is a mask, so 15 means 16-byte boundaries.
    EXPECT_EQ(item.FileAlignment, 15u);
    EXPECT_EQ(item.PhysicalRange.MaxFrameSize, 0xFFFFFFFFu);
    // Minimum and maximum are equal, which fixes the frame size: 2097136 is 2 MiB less 16 bytes,
    // itself a multiple of 16.
    EXPECT_EQ(item.FramingRange.Range.MinFrameSize, 2097136u);
    EXPECT_EQ(item.FramingRange.Range.MaxFrameSize, 2097136u);
    EXPECT_EQ(framing.OutputCompression.RatioNumerator, 1u);
    EXPECT_EQ(framing.OutputCompression.RatioDenominator, 1u);
  }
  // The live ranges: the capture range starts as the NTSC field, the codec output range empty.
  const KS_DATARANGE_VIDEO2& capture = Range(descriptors_.CaptureFilter().PinDescriptors[0], 0);
  EXPECT_EQ(capture.DataRange.SubFormat, MEDIASUBTYPE_J2kCompressed);
  EXPECT_EQ(capture.VideoInfoHeader.bmiHeader.biWidth, 720);
  EXPECT_EQ(capture.VideoInfoHeader.bmiHeader.biHeight, 244);
  // Compares addresses, not contents: the pin must point at the very range the accessor returns,
  // so that a later change to that range shows in the descriptor. The codec output range is held
  // to the same rule below.
  EXPECT_EQ(&capture, &descriptors_.CaptureRange());
  const KS_DATARANGE_VIDEO2& codecOut = Range(descriptors_.CodecFilter().PinDescriptors[0], 0);
  EXPECT_EQ(codecOut.DataRange.SubFormat, GUID_NULL);
  EXPECT_EQ(codecOut.VideoInfoHeader.bmiHeader.biWidth, 0);
  EXPECT_EQ(&codecOut, &descriptors_.CodecOutputRange());
  // Render range 3 is the 720p frame, codec input range 18 the raw NTSC field.
  EXPECT_EQ(Range(descriptors_.RenderFilter().PinDescriptors[0], 3).VideoInfoHeader.bmiHeader.biWidth, 1280);
  // Index 18 is the last of this pin's 19 ranges, so a range inserted or dropped before it shifts
  // the raw format away from here.
  EXPECT_EQ(Range(descriptors_.CodecFilter().PinDescriptors[1], 18).DataRange.SubFormat,
            MEDIASUBTYPE_RawFrames);
}

TEST_F(Descriptors, PropertySetsOfEachFilter) {
  // The ids are listed in table order. The handlers hold either one entry that stands for all ids
  // or one entry for each id.
  struct {
    const KSFILTER_DESCRIPTOR* filter;
    const GUID* set;
    std::vector<ULONG> ids;
    std::vector<PFNKSHANDLER> handlers;
  } cases[] = {
      {&descriptors_.CaptureFilter(), &KSPROPSETID_CaptureBoard, {0, 3, 4, 7, 8}, {&CaptureHandler}},
      {&descriptors_.RenderFilter(), &KSPROPSETID_RenderBoard, {1, 3, 4, 6, 7, 8}, {&RenderHandler}},
      // Ids 7 and 8 of the codec set are served by the render filter's handler.
      {&descriptors_.CodecFilter(),
       &KSPROPSETID_CodecBoard,
       {2, 3, 5, 7, 8},
       {&CodecHandler, &CodecHandler, &CodecHandler, &RenderHandler, &RenderHandler}},
  };
  for (const auto& c : cases) {
    const KSAUTOMATION_TABLE& table = *c.filter->AutomationTable;
    ASSERT_EQ(table.PropertySetsCount, 1u);
    EXPECT_EQ(table.PropertyItemSize, sizeof(KSPROPERTY_ITEM));
    EXPECT_EQ(table.MethodSetsCount, 0u);
    EXPECT_EQ(table.EventSetsCount, 0u);
    const KSPROPERTY_SET& set = table.PropertySets[0];
    EXPECT_EQ(*set.Set, *c.set);
    ASSERT_EQ(set.PropertiesCount, c.ids.size());
    for (size_t i = 0; i < c.ids.size(); ++i) {
      const KSPROPERTY_ITEM& item = set.PropertyItem[i];
      EXPECT_EQ(item.PropertyId, c.ids[i]);
      // 24 bytes is the size of a KSPROPERTY header: a 16-byte set GUID, a 4-byte id and 4 bytes
      // of flags.
      EXPECT_EQ(item.MinProperty, 24u);
      // For the codec set, i = 3 is id 7 and picks RenderHandler; the capture and render sets use
      // their single entry for every i.
      const PFNKSHANDLER handler = c.handlers.size() == 1 ? c.handlers[0] : c.handlers[i];
      // Get and set share one handler, so the handler itself has to tell the two requests apart.
      EXPECT_EQ(item.GetPropertyHandler, handler);
      EXPECT_EQ(item.SetPropertyHandler, handler);
      EXPECT_EQ(item.SupportHandler, nullptr);
      EXPECT_EQ(item.Values, nullptr);
      EXPECT_EQ(item.RelationsCount, 0u);
    }
  }
}

// The second Build gets a dispatch without the fixture's handlers. The capture filter must still
// point at CaptureHandler, so a repeated call cannot swap handlers under a device that already
// uses the tables.
TEST_F(Descriptors, BuildingTwiceKeepsTheFirstTables) {
  tDriverDispatch other;
  descriptors_.Build(other);
  EXPECT_EQ(descriptors_.CaptureFilter().AutomationTable->PropertySets[0].PropertyItem[0].GetPropertyHandler,
            &CaptureHandler);
}

}  // namespace
}  // namespace tressil
