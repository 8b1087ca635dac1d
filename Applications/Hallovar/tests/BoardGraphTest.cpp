// The demonstration's graphs on the simulated board: the driver booted with one board, the proxy extension
// and the stream filters registered as the installation does.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Applications/Hallovar/DemoGraph.h"
#include "Applications/Hallovar/GraphHelpers.h"
#include "Driver/tests/FirmwareImages.h"
#include "Driver/tests/SimulatedBoard.h"
#include "Filters/Common/StreamFilterInterfaces.h"
#include "Include/BoardSettings.h"
#include "Platform/Board/EvaluationBoard.h"
#include "Platform/Board/Machine.h"
#include "Platform/Com/ComApi.h"
#include "Platform/Streaming/DeviceControl.h"
#include "Platform/Testing/TestEnvironment.h"

namespace {

void RegisterPlugin(const std::string& fileName) {
  void* plugin = dlopen((ztc::testing::BinaryDir() / fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(plugin, nullptr) << dlerror();
  auto entry = reinterpret_cast<HRESULT (*)()>(dlsym(plugin, "DllRegisterServer"));
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry(), S_OK) << fileName;
}

class Host : public DemoGraphHost {
 public:
  DemoSettings settings;
  DemoSettings& Settings() override { return settings; }
  void ShowHdmiDiag(bool) override {}
  void SetFileNameBox(const QString&) override {}
  void UpdateControlsFromWorker() override {}
  void SaveSettingsFromWorker() override {}
  bool ChooseInputFile(QString&, QString&) override { return false; }
};

std::string ErrorLog() {
  std::ifstream in("VR_Error_Log.txt");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class BoardGraph : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    tressil::testing::WriteFirmwareFile("encType2.kel", tressil::testing::RawEncoderImage());
    ztc::ks::BootConfiguration configuration;
    configuration.driverImage = ztc::testing::BinaryDir() / "libTressil.so";
    configuration.serviceName = "TRESSIL";
    configuration.devices = [] {
      return std::vector<std::shared_ptr<hw::IPciDevice>>{std::make_shared<board::EvaluationBoard>(
          board::BoardConfig::ForVariant(board::BoardVariant::TwoChipSd), board::DefaultChipFactory())};
    };
    ztc::ks::SetBootConfiguration(configuration);
    for (const char* plugin : {"Quorrel.so", "Pellor.so", "Vessenor.so"}) RegisterPlugin(plugin);
  }
  void TearDown() override {
    graph_.TearDown();
    ztc::ks::ShutdownDevices();
    CoUninitialize();
  }

  Host host_;
  DemoGraph graph_{host_};
};

TEST_F(BoardGraph, EncodeToFileBuildsWithTheRecordsOnTheChips) {
  host_.settings.SetFormatVideoModes(2);
  host_.settings.outputPathName = QString::fromStdString((ztc::testing::WorkDir() / "take.bin").string());
  ASSERT_EQ(graph_.BuildEncodeToFileGraph(), S_OK) << ErrorLog();
  EXPECT_TRUE(graph_.Built());
  EXPECT_TRUE(graph_.RotRegistered());
  CComPtr<ICaptureBoardSettings> board;
  ASSERT_EQ(graph_.Source()->QueryInterface(IID_ICaptureBoardSettings, reinterpret_cast<void**>(&board)),
            S_OK);
  tCaptureBoardParms parms{};
  ASSERT_EQ(board->GetEncoderParams(&parms), S_OK);
  const BYTE* bytes = reinterpret_cast<const BYTE*>(&parms);
  EXPECT_EQ(std::memcmp(bytes + 1, &host_.settings.recordA, 240), 0);
  EXPECT_EQ(std::memcmp(bytes + 241, &host_.settings.recordB, 240), 0);
  graph_.TearDown();
  EXPECT_FALSE(graph_.Built());
  EXPECT_FALSE(graph_.Source());
}

TEST_F(BoardGraph, HighDefinitionPassThroughOnOneBoardFailsAtTheSecondBoard) {
  host_.settings.format = 0;
  host_.settings.SetFormatVideoModes(0);
  EXPECT_EQ(graph_.BuildPassThroughGraph(), E_FAIL);
  EXPECT_NE(ErrorLog().find("Couldn't get second board (render)"), std::string::npos) << ErrorLog();
  EXPECT_NE(ErrorLog().find("[QUELMAR: 80004005]"), std::string::npos) << ErrorLog();
}

}  // namespace

namespace {

TEST_F(BoardGraph, StandardDefinitionPassThroughUsesOneBoardForBoth) {
  host_.settings.format = 2;
  host_.settings.cardOrder = true;
  host_.settings.SetFormatVideoModes(2);
  ASSERT_EQ(graph_.BuildPassThroughGraph(), S_OK) << ErrorLog();
  // Standard definition always takes the normal order.
  EXPECT_FALSE(host_.settings.cardOrder);
  CComPtr<IRenderBoardSettings> render;
  EXPECT_EQ(graph_.Sink()->QueryInterface(IID_IRenderBoardSettings, reinterpret_cast<void**>(&render)), S_OK);
  EXPECT_TRUE(graph_.Built());
}

}  // namespace

namespace {

TEST_F(BoardGraph, EncodeToNetHandsThePacketSizeToTheSender) {
  RegisterPlugin("Nasprel.so");
  host_.settings.SetFormatVideoModes(2);
  ASSERT_EQ(graph_.BuildEncodeToNetGraph(), S_OK) << ErrorLog();
  CComPtr<INetStreamSettings> net;
  ASSERT_EQ(graph_.Sink()->QueryInterface(IID_INetStreamSettings, reinterpret_cast<void**>(&net)), S_OK);
  int size = 0;
  ASSERT_EQ(net->GetPacketSize(&size), S_OK);
  EXPECT_EQ(size, 16334);
}

}  // namespace
