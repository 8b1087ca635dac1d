// The create and close pattern of the driver's filter and pin objects, through the class driver, with a test
// plug-in whose capture filter and pin objects follow the pattern.

#include "Driver/Device/KsObjectDispatch.h"

#include <gtest/gtest.h>

#include "Driver/tests/SimulatedBoard.h"
#include "Include/DataRanges.h"
#include "Platform/Board/EvaluationBoard.h"
#include "Platform/Board/Machine.h"
#include "Platform/Streaming/DeviceControl.h"
#include "Platform/Testing/TestEnvironment.h"

namespace tressil {
namespace {

// Boots the board with the test plug-in and counts the pool blocks that hold its objects. The
// enumeration must give three filters and the boot must succeed before a test opens anything.
// After the shutdown the count has to be zero, so an object that a test leaves behind fails that
// test.
class ObjectDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::BootOnBoard(board::BoardVariant::TwoChipSd, "libtressil_object_test_driver.so");
    ASSERT_EQ(ztc::ks::EnumerateFilters().size(), 3u);
    ASSERT_EQ(ztc::ks::BootStatus(), STATUS_SUCCESS);
  }
  void TearDown() override {
    // A test that stops at a failed ASSERT may not have reached its own clearing call, so the
    // forced failures are ended here before the shutdown.
    ztc::kernel::ClearPoolFailures();
    ztc::ks::ShutdownDevices();
    EXPECT_EQ(Objects(), 0u);
  }
  static SIZE_T Objects() { return ztc::kernel::OutstandingPoolBlocks(ztc::kernel::PoolTag("KsOA")); }
};

// Returned by value. The callers keep it in a local because CreatePin gets a pointer to the
// DataFormat member inside it, which must stay valid during the call.
KS_DATAFORMAT_VIDEOINFOHEADER2 NtscFieldFormat() {
  return FormatOfRange(MakeDataRange(eRangeKind::NtscField, eRangeCoding::Compressed));
}

TEST_F(ObjectDispatch, ObjectsLiveFromCreateToClose) {
  // The counts run 1 for the device, 2 with the filter, 3 with the pin, and back in reverse order
  // as the handles close.
  const SIZE_T device = Objects();
  EXPECT_EQ(device, 1u);  // the device object
  ztc::ks::KsHandle filter = 0;
  ASSERT_EQ(ztc::ks::OpenFilter(0, 0, &filter), STATUS_SUCCESS);
  EXPECT_EQ(Objects(), device + 1);
  const KS_DATAFORMAT_VIDEOINFOHEADER2 format = NtscFieldFormat();
  ztc::ks::KsHandle pin = 0;
  // The pin object's initialisation fails unless the stream header size was set to 112 bytes before it.
  ASSERT_EQ(ztc::ks::CreatePin(filter, 0, &format.DataFormat, &pin), STATUS_SUCCESS);
  EXPECT_EQ(Objects(), device + 2);
  EXPECT_EQ(ztc::ks::CloseHandle(pin), STATUS_SUCCESS);
  EXPECT_EQ(Objects(), device + 1);
  EXPECT_EQ(ztc::ks::CloseHandle(filter), STATUS_SUCCESS);
  EXPECT_EQ(Objects(), device);
}

TEST_F(ObjectDispatch, OutOfPoolGivesInsufficientResourcesAndNoObject) {
  ztc::ks::KsHandle filter = 0;
  ASSERT_EQ(ztc::ks::OpenFilter(0, 0, &filter), STATUS_SUCCESS);
  const SIZE_T before = Objects();
  const KS_DATAFORMAT_VIDEOINFOHEADER2 format = NtscFieldFormat();
  // Armed after the filter is open, because filter objects come from the same pool tag and the
  // failure is meant for the pin's object. Once it is cleared, the same call on the same filter
  // must succeed, which shows that the failed attempt left the filter usable.
  ztc::kernel::FailPoolAllocations(ztc::kernel::PoolTag("KsOA"), 0, 1);
  ztc::ks::KsHandle pin = 0;
  EXPECT_EQ(ztc::ks::CreatePin(filter, 0, &format.DataFormat, &pin), STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(Objects(), before);
  ztc::kernel::ClearPoolFailures();
  ASSERT_EQ(ztc::ks::CreatePin(filter, 0, &format.DataFormat, &pin), STATUS_SUCCESS);
  EXPECT_EQ(ztc::ks::CloseHandle(pin), STATUS_SUCCESS);
  EXPECT_EQ(ztc::ks::CloseHandle(filter), STATUS_SUCCESS);
}

TEST_F(ObjectDispatch, ClonesOfTheLeadingEdgeCompleteTheirFrames) {
  ztc::ks::KsHandle filter = 0;
  ASSERT_EQ(ztc::ks::OpenFilter(0, 0, &filter), STATUS_SUCCESS);
  const KS_DATAFORMAT_VIDEOINFOHEADER2 format = NtscFieldFormat();
  ztc::ks::KsHandle pin = 0;
  ASSERT_EQ(ztc::ks::CreatePin(filter, 0, &format.DataFormat, &pin), STATUS_SUCCESS);
  ASSERT_EQ(ztc::ks::SetPinState(pin, KSSTATE_RUN), STATUS_SUCCESS);
  // More than one frame is needed: a clone left over from an earlier frame would be the pin's
  // oldest one, and the next frame would then say "FAIL" instead of "TRSL".
  for (int frame = 0; frame < 3; ++frame) {
    char data[16] = {};
    ztc::ks::FrameInfo info;
    ASSERT_EQ(ztc::ks::CollectFrame(pin, data, sizeof(data), &info, 5000), STATUS_SUCCESS) << frame;
    EXPECT_EQ(info.dataUsed, 4u);
    EXPECT_EQ(std::string(data, 4), "TRSL");
  }
  EXPECT_EQ(ztc::ks::SetPinState(pin, KSSTATE_STOP), STATUS_SUCCESS);
  EXPECT_EQ(ztc::ks::CloseHandle(pin), STATUS_SUCCESS);
  EXPECT_EQ(ztc::ks::CloseHandle(filter), STATUS_SUCCESS);
}

}  // namespace
}  // namespace tressil
