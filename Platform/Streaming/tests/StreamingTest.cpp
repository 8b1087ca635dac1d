#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>

#include "Platform/Kernel/Kernel.h"
#include "Platform/Kernel/tests/FakePciDevice.h"
#include "Platform/Streaming/DeviceControl.h"
#include "Platform/Streaming/tests/TestStreamDriver.h"
#include "Platform/Testing/TestEnvironment.h"

namespace {

using namespace ztc::ks;

class StreamingTest : public ::testing::Test {
 protected:
  // Assertions stop the setup at the first failure, which leaves filter_ at 0 for TearDown to see.
  void SetUp() override {
    device_ = std::make_shared<ztc::testing::FakePciDevice>();
    BootConfiguration configuration;
    configuration.driverImage = ztc::testing::BinaryDir() / "libztc_streaming_test_driver.so";
    configuration.serviceName = "ZTCSTREAM";
    // The lambda captures its own shared pointer, so the configuration shares ownership of the
    // device and does not depend on the fixture.
    auto device = device_;
    configuration.devices = [device] { return std::vector<std::shared_ptr<hw::IPciDevice>>{device}; };
    SetBootConfiguration(configuration);
    ASSERT_EQ(BootStatus(), STATUS_SUCCESS);
    filters_ = EnumerateFilters();
    // The filters appear in the order of the driver's filter array: index 0 is the frame-producing
    // filter, index 1 the copy filter.
    ASSERT_EQ(filters_.size(), 2u);
    ASSERT_EQ(OpenFilter(filters_[0].device, filters_[0].filter, &filter_), STATUS_SUCCESS);
  }
  // The filter handle is closed before the devices are shut down; afterwards nothing may still be
  // attached to the fake device.
  void TearDown() override {
    if (filter_ != 0) {
      EXPECT_EQ(CloseHandle(filter_), STATUS_SUCCESS);
    }
    ShutdownDevices();
    EXPECT_FALSE(device_->Attached());
  }

  // Builds a video format with the frame size of the driver's range. The default subtype matches
  // that range, and another subtype makes a format the pin must refuse.
  static KSDATAFORMAT Format(const GUID& subtype = KSDATAFORMAT_SUBTYPE_YUY2) {
    return KSDATAFORMAT{sizeof(KSDATAFORMAT),       0, kTestFrameSize, 0, KSDATAFORMAT_TYPE_VIDEO, subtype,
                        KSDATAFORMAT_SPECIFIER_NONE};
  }
  static KSPROPERTY Request(ULONG id, ULONG flags) { return KSPROPERTY{KSPROPSETID_TestBoard, id, flags}; }

  // Kept beside the configuration's copy so that tests can ask the device about DMA and
  // attachment.
  std::shared_ptr<ztc::testing::FakePciDevice> device_;
  std::vector<FilterInfo> filters_;
  // Zero means that no filter is open.
  KsHandle filter_ = 0;
};

TEST_F(StreamingTest, FilterIsFoundWithItsReferenceAndCategories) {
  EXPECT_EQ(filters_[0].referenceGuid, kTestFilterReference);
  ASSERT_EQ(filters_[0].categories.size(), 1u);
  EXPECT_EQ(filters_[0].categories[0], KSDATAFORMAT_TYPE_VIDEO);
  KsHandle missing = 0;
  // With a single device configured, device index 1 is already out of range.
  EXPECT_EQ(OpenFilter(1, 0, &missing), STATUS_NO_SUCH_DEVICE);
}

// Follows twelve frames through both completion paths. Even frames are filled by the worker and
// odd ones by DMA, and the two can finish in either order.
TEST_F(StreamingTest, FramesFlowThroughClonesCompletedByTheWorkerAndTheDpcInQueueOrder) {
  const KSDATAFORMAT format = Format();
  KsHandle pin = 0;
  ASSERT_EQ(CreatePin(filter_, 0, &format, &pin), STATUS_SUCCESS);
  KsHandle second = 0;
  EXPECT_EQ(CreatePin(filter_, 0, &format, &second), STATUS_DEVICE_BUSY);  // one instance possible
  ASSERT_EQ(SetPinState(pin, KSSTATE_RUN), STATUS_SUCCESS);

  // Collects the path numbers seen, to show that both ways of completing a frame were taken.
  std::set<ULONG> paths;
  std::vector<UCHAR> buffer(kTestFrameSize);
  for (int i = 0; i < 12; ++i) {
    FrameInfo info;
    ASSERT_EQ(CollectFrame(pin, buffer.data(), static_cast<ULONG>(buffer.size()), &info, 10000),
              STATUS_SUCCESS);
    EXPECT_EQ(info.dataUsed, kTestDataUsed);
    EXPECT_EQ(info.presentationTime, i * 1000LL);  // frames complete in queue order, whoever finished first
    // The driver reports its path in this field: 1 for the worker, 2 for the DPC. Frame 5, for
    // example, comes with path 2, time 5000 and data bytes of 5.
    EXPECT_EQ(info.typeSpecificFlags, i % 2 == 0 ? 1u : 2u);
    EXPECT_EQ(info.optionsFlags, KSSTREAM_HEADER_OPTIONSF_TIMEVALID);
    for (ULONG b = 0; b < kTestDataUsed; ++b) ASSERT_EQ(buffer[b], static_cast<UCHAR>(i)) << "frame " << i;
    paths.insert(info.typeSpecificFlags);
  }
  EXPECT_EQ(paths.size(), 2u);
  EXPECT_TRUE(device_->LastDmaSucceeded());  // the mapping's bus address reached the frame

  KSPROPERTY request = Request(KSPROPERTY_TEST_INTERRUPTS, KSPROPERTY_TYPE_GET);
  ULONG interrupts = 0;
  ULONG returned = 0;
  ASSERT_EQ(PropertyRequest(filter_, &request, sizeof(request), &interrupts, sizeof(interrupts), &returned),
            STATUS_SUCCESS);
  // Six of the twelve collected frames are odd and took an interrupt each. The count may be
  // higher, since the pin can process further frames before this request.
  EXPECT_GE(interrupts, 6u);

  EXPECT_EQ(SetPinState(pin, KSSTATE_STOP), STATUS_SUCCESS);  // run to pause drains the clones
  // Starts as a different state, so a call that left it untouched would fail the comparison.
  KSSTATE state = KSSTATE_RUN;
  EXPECT_EQ(GetPinState(pin, &state), STATUS_SUCCESS);
  EXPECT_EQ(state, KSSTATE_STOP);
  EXPECT_EQ(CloseHandle(pin), STATUS_SUCCESS);
}

TEST_F(StreamingTest, PropertyGetSetSizeQueryShortBufferAndInstanceData) {
  KSPROPERTY get = Request(KSPROPERTY_TEST_RECORD, KSPROPERTY_TYPE_GET);
  KSPROPERTY set = Request(KSPROPERTY_TEST_RECORD, KSPROPERTY_TYPE_SET);
  ULONG returned = 0;
  // No buffer and length 0 form a size query: the status is a warning, and returned tells the size
  // to allocate.
  EXPECT_EQ(PropertyRequest(filter_, &get, sizeof(get), nullptr, 0, &returned), STATUS_BUFFER_OVERFLOW);
  EXPECT_EQ(static_cast<ULONG>(STATUS_BUFFER_OVERFLOW), 0x80000005u);
  EXPECT_EQ(returned, sizeof(tTestRecord));
  tTestRecord record{};
  // A buffer that is too short but not empty is an error rather than a size query.
  EXPECT_EQ(PropertyRequest(filter_, &get, sizeof(get), &record, 8, &returned), STATUS_BUFFER_TOO_SMALL);

  record = tTestRecord{42, {1, 2, 3}};
  EXPECT_EQ(PropertyRequest(filter_, &set, sizeof(set), &record, sizeof(record), &returned), STATUS_SUCCESS);
  // 100 is the lowest value that the driver refuses, so this tests the edge of its range.
  tTestRecord refused{100, {9, 9, 9}};
  EXPECT_EQ(PropertyRequest(filter_, &set, sizeof(set), &refused, sizeof(refused), &returned),
            STATUS_INVALID_PARAMETER);
  tTestRecord back{};
  ASSERT_EQ(PropertyRequest(filter_, &get, sizeof(get), &back, sizeof(back), &returned), STATUS_SUCCESS);
  EXPECT_EQ(returned, sizeof(tTestRecord));
  EXPECT_EQ(back.value, 42u);  // the refused Set left the stored record alone
  EXPECT_EQ(back.other[2], 3u);

  // The driver reads the instance value directly behind the KSPROPERTY, so this structure lays the
  // two out in that order and the full size is passed as the request length. The instance 21 comes
  // back as 42.
  struct {
    KSPROPERTY property;
    ULONG instance;
  } doubled{Request(KSPROPERTY_TEST_DOUBLED, KSPROPERTY_TYPE_GET), 21};
  ULONG value = 0;
  EXPECT_EQ(PropertyRequest(filter_, &doubled.property, sizeof(doubled), &value, sizeof(value), &returned),
            STATUS_SUCCESS);
  EXPECT_EQ(value, 42u);
  EXPECT_EQ(PropertyRequest(filter_, &doubled.property, sizeof(KSPROPERTY), &value, sizeof(value), &returned),
            STATUS_INVALID_PARAMETER);  // shorter than the item's minimum request

  // An unknown property set and, below, an unknown id within a known set give the same status.
  KSPROPERTY other{KSDATAFORMAT_TYPE_VIDEO, 0, KSPROPERTY_TYPE_GET};
  EXPECT_EQ(PropertyRequest(filter_, &other, sizeof(other), &value, sizeof(value), &returned),
            STATUS_NOT_FOUND);
  KSPROPERTY unknownId = Request(9, KSPROPERTY_TYPE_GET);
  EXPECT_EQ(PropertyRequest(filter_, &unknownId, sizeof(unknownId), &value, sizeof(value), &returned),
            STATUS_NOT_FOUND);
}

// A pin passes through the states between its current one and its target one step at a time. The
// driver is told to fail a single step, which shows where the pin is left.
TEST_F(StreamingTest, FailingStateStepLeavesThePinInTheStateBeforeIt) {
  const KSDATAFORMAT format = Format();
  KsHandle pin = 0;
  ASSERT_EQ(CreatePin(filter_, 0, &format, &pin), STATUS_SUCCESS);
  KSPROPERTY failPause = Request(KSPROPERTY_TEST_FAILPAUSE, KSPROPERTY_TYPE_SET);
  ULONG on = 1;
  ULONG returned = 0;
  ASSERT_EQ(PropertyRequest(filter_, &failPause, sizeof(failPause), &on, sizeof(on), &returned),
            STATUS_SUCCESS);
  // Going to run means stop to acquire, acquire to pause, pause to run. The driver fails the
  // second step, and its status is what the caller gets.
  EXPECT_EQ(SetPinState(pin, KSSTATE_RUN), STATUS_ADAPTER_HARDWARE_ERROR);
  KSSTATE state = KSSTATE_STOP;
  ASSERT_EQ(GetPinState(pin, &state), STATUS_SUCCESS);
  EXPECT_EQ(state, KSSTATE_ACQUIRE);  // stop to acquire succeeded, acquire to pause did not

  ULONG off = 0;
  ASSERT_EQ(PropertyRequest(filter_, &failPause, sizeof(failPause), &off, sizeof(off), &returned),
            STATUS_SUCCESS);
  // The pin already stands in acquire, so just the step that failed before is repeated, now with
  // the failure switched off.
  EXPECT_EQ(SetPinState(pin, KSSTATE_PAUSE), STATUS_SUCCESS);
  ASSERT_EQ(GetPinState(pin, &state), STATUS_SUCCESS);
  EXPECT_EQ(state, KSSTATE_PAUSE);
  FrameInfo info;
  EXPECT_EQ(CollectFrame(pin, nullptr, 0, &info, 50), STATUS_TIMEOUT);  // processing waits for run
  EXPECT_EQ(CloseHandle(pin), STATUS_SUCCESS);                          // closing stops it first
}

TEST_F(StreamingTest, FilterCentricProcessingMovesSubmittedFramesToTheOutput) {
  ASSERT_EQ(filters_[1].referenceGuid, kCopyFilterReference);
  ASSERT_EQ(filters_[1].pinCount, 2u);
  KsHandle copy = 0;
  ASSERT_EQ(OpenFilter(filters_[1].device, filters_[1].filter, &copy), STATUS_SUCCESS);
  const KSDATAFORMAT format = Format();
  KsHandle output = 0;
  KsHandle input = 0;
  // Pin 0 is the copy filter's output and pin 1 its input, as ordered in the driver's descriptors.
  ASSERT_EQ(CreatePin(copy, 0, &format, &output), STATUS_SUCCESS);
  ASSERT_EQ(CreatePin(copy, 1, &format, &input), STATUS_SUCCESS);
  const UCHAR early[3] = {1, 2, 3};
  // A pin in the stop state takes no frames, so these three bytes do not show up among the outputs
  // below.
  EXPECT_EQ(SubmitFrame(input, early, sizeof(early), FrameInfo{}), STATUS_INVALID_DEVICE_STATE);  // stopped
  ASSERT_EQ(SetPinState(output, KSSTATE_RUN), STATUS_SUCCESS);
  ASSERT_EQ(SetPinState(input, KSSTATE_RUN), STATUS_SUCCESS);
  // Length, fill byte and time all depend on i, so a mixed-up frame is noticed. Frame 3 has 103
  // bytes of 0x43 and the time 15000.
  for (ULONG i = 0; i < 10; ++i) {
    std::vector<UCHAR> data(100 + i, static_cast<UCHAR>(0x40 + i));
    FrameInfo info;
    info.presentationTime = 5000 * i;
    info.optionsFlags = KSSTREAM_HEADER_OPTIONSF_TIMEVALID;
    ASSERT_EQ(SubmitFrame(input, data.data(), static_cast<ULONG>(data.size()), info), STATUS_SUCCESS);
  }
  std::vector<UCHAR> buffer(kTestFrameSize);
  for (ULONG i = 0; i < 10; ++i) {
    FrameInfo info;
    ASSERT_EQ(CollectFrame(output, buffer.data(), static_cast<ULONG>(buffer.size()), &info, 10000),
              STATUS_SUCCESS);
    EXPECT_EQ(info.dataUsed, 100 + i);
    EXPECT_EQ(info.presentationTime, 5000LL * i);
    EXPECT_EQ(buffer[0], 0x40 + i);
    // Index 99 + i is the last byte of a frame of 100 + i bytes; for frame 3 that is index 102.
    EXPECT_EQ(buffer[99 + i], 0x40 + i);
  }
  // An output frame can be collected before its input frame is completed, so the count is polled:
  // up to 1000 stalls of 1000 microseconds, about one second.
  for (int wait = 0; wait < 1000 && PendingFrames(input) != 0; ++wait) KeStallExecutionProcessor(1000);
  EXPECT_EQ(PendingFrames(input), 0u);                                     // every input frame completed
  EXPECT_EQ(CloseHandle(copy), STATUS_SUCCESS);                            // closes its pins too
  EXPECT_EQ(SetPinState(output, KSSTATE_STOP), STATUS_INVALID_PARAMETER);  // the handle went with the filter
}

TEST_F(StreamingTest, FormatChangeGoesThroughThePinsFormatRoutine) {
  const KSDATAFORMAT format = Format();
  KsHandle pin = 0;
  ASSERT_EQ(CreatePin(filter_, 0, &format, &pin), STATUS_SUCCESS);
  // Differs from the current format in sample size alone, so the pin's range still matches it and
  // the result depends on the pin's state.
  KSDATAFORMAT larger = format;
  larger.SampleSize = 4096;
  ASSERT_EQ(SetPinState(pin, KSSTATE_ACQUIRE), STATUS_SUCCESS);
  EXPECT_EQ(SetPinFormat(pin, &larger), STATUS_INVALID_DEVICE_STATE);  // the driver wants the stop state
  const KSDATAFORMAT wrong = Format(KSDATAFORMAT_SUBTYPE_IYUV);
  ASSERT_EQ(SetPinState(pin, KSSTATE_STOP), STATUS_SUCCESS);
  // The driver's format routine looks at the state and not at the subtype, so this mismatch has to
  // be caught by the range matching of the class driver.
  EXPECT_EQ(SetPinFormat(pin, &wrong), STATUS_NO_MATCH);
  EXPECT_EQ(SetPinFormat(pin, &larger), STATUS_SUCCESS);
  EXPECT_EQ(CloseHandle(pin), STATUS_SUCCESS);
}

TEST_F(StreamingTest, FormatsAreMatchedAgainstRangesAndIntersected) {
  const KSDATAFORMAT wrong = Format(KSDATAFORMAT_SUBTYPE_IYUV);
  KsHandle pin = 0;
  EXPECT_EQ(CreatePin(filter_, 0, &wrong, &pin), STATUS_NO_MATCH);

  // A range and a format share one structure, which allows a format to serve as the caller's
  // range.
  KSDATARANGE caller = Format();
  ULONG size = 0;
  EXPECT_EQ(DataIntersection(filter_, 0, &caller, nullptr, 0, &size), STATUS_BUFFER_OVERFLOW);
  EXPECT_EQ(size, sizeof(KSDATAFORMAT));
  KSDATAFORMAT result{};
  // Eight bytes are less than a KSDATAFORMAT, so this is a short buffer and not a size query.
  EXPECT_EQ(DataIntersection(filter_, 0, &caller, &result, 8, &size), STATUS_BUFFER_TOO_SMALL);
  ASSERT_EQ(DataIntersection(filter_, 0, &caller, &result, sizeof(result), &size), STATUS_SUCCESS);
  EXPECT_EQ(result.SubFormat, KSDATAFORMAT_SUBTYPE_YUY2);
  KSDATARANGE other = wrong;
  EXPECT_EQ(DataIntersection(filter_, 0, &other, &result, sizeof(result), &size), STATUS_NO_MATCH);
}

// Without a configuration nothing boots; the default boots until a configuration of its own is set.
TEST(StreamingBoot, TheDefaultBootsWhenNoConfigurationWasSet) {
  EXPECT_EQ(BootStatus(), STATUS_SUCCESS);
  EXPECT_TRUE(EnumerateFilters().empty());
  ShutdownDevices();

  auto device = std::make_shared<ztc::testing::FakePciDevice>();
  BootConfiguration fallback;
  fallback.driverImage = ztc::testing::BinaryDir() / "libztc_streaming_test_driver.so";
  fallback.serviceName = "ZTCSTREAM";
  fallback.devices = [device] { return std::vector<std::shared_ptr<hw::IPciDevice>>{device}; };
  SetDefaultBootConfiguration(fallback);
  EXPECT_EQ(EnumerateFilters().size(), 2u);
  ShutdownDevices();

  BootConfiguration none = fallback;
  none.devices = [] { return std::vector<std::shared_ptr<hw::IPciDevice>>{}; };
  SetBootConfiguration(none);
  EXPECT_TRUE(EnumerateFilters().empty());
  EXPECT_FALSE(device->Attached());
  ShutdownDevices();
}

}  // namespace
