// The driver's capture filter as user mode finds it: through the system device enumerator and the proxy
// filter's IKsPropertySet, on the simulated board.

#include <gtest/gtest.h>

#include <vector>

#include "Driver/DriverGuids.h"
#include "Driver/tests/FirmwareImages.h"
#include "Driver/tests/SimulatedBoard.h"
#include "Include/BoardProperties.h"
#include "Include/BoardRecords.h"
#include "Platform/Board/EvaluationBoard.h"
#include "Platform/Board/Machine.h"
#include "Platform/Com/ComApi.h"
#include "Platform/DirectShow/ControlInterfaces.h"
#include "Platform/DirectShow/FilterInterfaces.h"
#include "Platform/DirectShow/KsInterfaces.h"
#include "Platform/DirectShow/MonikerInterfaces.h"
#include "Platform/DirectShow/Uuids.h"
#include "Platform/Streaming/DeviceControl.h"
#include "Platform/Testing/TestEnvironment.h"

namespace tressil {
namespace {

class ThroughTheProxy : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteFirmwareFile("encType2.kel", testing::RawEncoderImage());
    ztc::ks::BootConfiguration configuration;
    configuration.driverImage = ztc::testing::BinaryDir() / "libTressil.so";
    configuration.serviceName = "TRESSIL";
    configuration.devices = [] {
      return std::vector<std::shared_ptr<hw::IPciDevice>>{std::make_shared<board::EvaluationBoard>(
          board::BoardConfig::ForVariant(board::BoardVariant::TwoChipSd), board::DefaultChipFactory())};
    };
    ztc::ks::SetBootConfiguration(configuration);
    ASSERT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                               reinterpret_cast<void**>(&devEnum_)),
              S_OK);
  }
  void TearDown() override {
    if (set_ != nullptr) set_->Release();
    if (filter_ != nullptr) filter_->Release();
    if (devEnum_ != nullptr) devEnum_->Release();
    ztc::ks::ShutdownDevices();
  }
  // The capture filter of the first board, and its property set interface.
  void BindCapture() {
    IEnumMoniker* enumerator = nullptr;
    ASSERT_EQ(devEnum_->CreateClassEnumerator(KSCATEGORY_CAPTURE, &enumerator, 0), S_OK);
    IMoniker* moniker = nullptr;
    ASSERT_EQ(enumerator->Next(1, &moniker, nullptr), S_OK);
    enumerator->Release();
    ASSERT_EQ(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter_)),
              S_OK);
    moniker->Release();
    ASSERT_EQ(filter_->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&set_)), S_OK);
  }

  ICreateDevEnum* devEnum_ = nullptr;
  IBaseFilter* filter_ = nullptr;
  IKsPropertySet* set_ = nullptr;
};

TEST_F(ThroughTheProxy, TheEncoderParametersAreReadAndWrittenWithTheDriversAnswers) {
  BindCapture();
  DWORD returned = 0;
  EXPECT_EQ(
      set_->Get(KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_ENCODERPARAMS, nullptr, 0, nullptr, 0, &returned),
      static_cast<HRESULT>(0x800700EA));
  EXPECT_EQ(returned, sizeof(tCaptureBoardParms));
  tCaptureBoardParms parms{};
  ASSERT_EQ(set_->Get(KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_ENCODERPARAMS, nullptr, 0, &parms,
                      sizeof(parms), &returned),
            S_OK);
  EXPECT_EQ(parms.keepHeader, 1);
  parms.encoder[0].transformLevels = parms.encoder[1].transformLevels = 3;
  EXPECT_EQ(
      set_->Set(KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_ENCODERPARAMS, nullptr, 0, &parms, sizeof(parms)),
      S_OK);
  tCaptureBoardParms bad = parms;
  bad.encoder[0].videoMode = VIDEOMODE_1080I_LUMA;  // luma belongs to chip 1
  EXPECT_EQ(
      set_->Set(KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_ENCODERPARAMS, nullptr, 0, &bad, sizeof(bad)),
      static_cast<HRESULT>(0x80070057));
  tCaptureBoardParms stored{};
  ASSERT_EQ(set_->Get(KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_ENCODERPARAMS, nullptr, 0, &stored,
                      sizeof(stored), &returned),
            S_OK);
  EXPECT_EQ(stored.encoder[0].transformLevels, 3);
  EXPECT_EQ(stored.encoder[0].videoMode, VIDEOMODE_NTSC);
}

}  // namespace
}  // namespace tressil
