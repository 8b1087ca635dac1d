// The three board control interfaces end to end: the board filters found through the system device
// enumerator, the proxy with the registered extension aggregated into it, and the driver on the simulated
// board. Every property id of the three sets, the size rules and refused records, the answers that change
// while a pin holds chips, and a parameter change that reaches the chips while capture runs.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "Driver/Device/DriverGuids.h"
#include "Driver/tests/FirmwareImages.h"
#include "Driver/tests/SimulatedBoard.h"
#include "Include/BoardSettings.h"
#include "Platform/Board/BoardRegistry.h"
#include "Platform/Board/EvaluationBoard.h"
#include "Platform/Board/I2cDevice.h"
#include "Platform/Board/Machine.h"
#include "Platform/Com/ComApi.h"
#include "Platform/DirectShow/ControlInterfaces.h"
#include "Platform/DirectShow/FilterInterfaces.h"
#include "Platform/DirectShow/KsInterfaces.h"
#include "Platform/DirectShow/MonikerInterfaces.h"
#include "Platform/DirectShow/Uuids.h"
#include "Platform/DirectShow/tests/TestFilters.h"
#include "Platform/Registry/RegKey.h"
#include "Platform/Streaming/DeviceControl.h"
#include "Platform/Testing/TestEnvironment.h"

namespace boardtest {
namespace {

using board::BoardVariant;
using tressil::KSCATEGORY_CAPTURE;
using tressil::KSCATEGORY_ENCODER;
using tressil::KSCATEGORY_RENDER;

constexpr const char* kParametersKey = "SYSTEM\\CurrentControlSet\\Services\\TRESSIL\\Parameters";
// A writable range of the chips' address space, and one that reads as all ones.
constexpr DWORD kWritableAddress = 0x00100000;
constexpr DWORD kUnreadableAddress = 0x00040000;
// The parameter record in a chip's memory, in the chip's order: the encoder's 60 words or the decoder's 3.
constexpr DWORD kParameterRecordAddress = 0x00057F00;

HRESULT Hr(NTSTATUS status) {
  return ztc::ks::HresultFromStatus(status);
}

DWORD RegistryValue(const char* name) {
  CRegKey key;
  DWORD value = 0xDEADBEEF;
  if (key.Open(HKEY_LOCAL_MACHINE, kParametersKey, KEY_READ) == ERROR_SUCCESS)
    key.QueryDWORDValue(name, value);
  return value;
}

// Number of wavelet levels of the code-stream in a one-chip sample that keeps its 16-byte header; -1 when
// the sample holds none.
int LevelsOf(const std::vector<BYTE>& sample) {
  for (size_t at = 16; at + 10 < sample.size() && at < 16 + 512; ++at) {
    if (sample[at] == 0xFF && sample[at + 1] == 0x52) return sample[at + 9];  // COD: SPcod's first byte
  }
  return -1;
}

template <typename T>
std::vector<BYTE> Bytes(const T& record) {
  const auto* bytes = reinterpret_cast<const BYTE*>(&record);
  return {bytes, bytes + sizeof(T)};
}

// A change of a parameter record that the driver takes (accepted) or refuses.
template <typename Record>
struct tRecordCase {
  const char* name;
  std::function<void(Record&)> change;
  bool accepted;
};

// Sends each case's change of the stored record, made together with alsoChange (the same for every case, so
// that each record sent differs from the one stored), and reads the record back: the one sent when the case
// is accepted, the one before it otherwise. The caller's buffer is not touched.
template <typename I, typename Record>
void ExpectStoredOnlyWhenAccepted(I* settings, HRESULT (I::*get)(Record*), HRESULT (I::*set)(Record*),
                                  const std::function<void(Record&)>& alsoChange,
                                  const std::vector<tRecordCase<Record>>& cases) {
  for (const tRecordCase<Record>& c : cases) {
    SCOPED_TRACE(c.name);
    Record before{};
    ASSERT_EQ((settings->*get)(&before), S_OK);
    Record record = before;
    alsoChange(record);
    c.change(record);
    const Record sent = record;
    EXPECT_EQ((settings->*set)(&record), c.accepted ? S_OK : E_INVALIDARG);
    EXPECT_EQ(Bytes(record), Bytes(sent));
    Record after{};
    ASSERT_EQ((settings->*get)(&after), S_OK);
    EXPECT_EQ(Bytes(after), Bytes(c.accepted ? sent : before));
  }
}

class BoardSettingsEndToEnd : public ::testing::Test {
 protected:
  void Boot(BoardVariant variant = BoardVariant::TwoChipSd) {
    CoInitialize(nullptr);
    tressil::testing::WriteRawFirmware();
    tressil::testing::BootOnBoard(variant);
    // The installation creates the driver's key; the driver saves its values only into an existing one.
    CRegKey parameters;
    ASSERT_EQ(parameters.Create(HKEY_LOCAL_MACHINE, kParametersKey), ERROR_SUCCESS);
    for (const char* plugin : {"Quorrel.so", "Pellor.so", "Cabrix.so"})
      ASSERT_EQ(ztc::testing::RegisterPlugin(plugin), S_OK) << plugin;
    ASSERT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                               reinterpret_cast<void**>(&devEnum_)),
              S_OK);
  }
  void TearDown() override {
    if (control_) control_->Stop();
    control_.Release();
    graph_.Release();
    filters_.clear();
    devEnum_.Release();
    ztc::ks::ShutdownDevices();
    CoUninitialize();
  }

  // The board filter of the category (board 0), through the device enumerator; it lives until the end.
  IBaseFilter* Filter(const GUID& category) {
    CComPtr<IEnumMoniker> monikers;
    EXPECT_EQ(devEnum_->CreateClassEnumerator(category, &monikers, 0), S_OK);
    if (!monikers) return nullptr;
    CComPtr<IMoniker> moniker;
    EXPECT_EQ(monikers->Next(1, &moniker, nullptr), S_OK);
    if (!moniker) return nullptr;
    CComPtr<IBaseFilter> filter;
    EXPECT_EQ(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)),
              S_OK);
    filters_.push_back(filter);
    return filter;
  }
  // The filter's board control interface I.
  template <typename I>
  CComPtr<I> Settings(IBaseFilter* filter) {
    CComPtr<I> settings;
    if (filter != nullptr) {
      EXPECT_EQ(filter->QueryInterface(com::IidOf<I>(), reinterpret_cast<void**>(&settings)), S_OK);
    }
    return settings;
  }
  CComPtr<IKsPropertySet> PropertySet(IBaseFilter* filter) {
    CComPtr<IKsPropertySet> set;
    EXPECT_EQ(filter->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&set)), S_OK);
    return set;
  }

  // Graph building on the filters of this test.
  void AddToGraph(IBaseFilter* filter, const char16_t* name) {
    if (!graph_) {
      ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                 reinterpret_cast<void**>(&graph_)),
                S_OK);
      ASSERT_EQ(graph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control_)), S_OK);
    }
    ASSERT_EQ(graph_->AddFilter(filter, name), S_OK);
  }
  HRESULT Connect(IBaseFilter* from, const char16_t* output, IBaseFilter* to, const char16_t* input) {
    CComPtr<IPin> out;
    CComPtr<IPin> in;
    if (from->FindPin(output, &out) != S_OK || to->FindPin(input, &in) != S_OK) return E_FAIL;
    return graph_->ConnectDirect(out, in, nullptr);
  }
  // A graph of the capture filter's first pin into the test's renderer.
  HRESULT CaptureIntoRenderer(IBaseFilter* capture) {
    AddToGraph(capture, u"Capture");
    AddToGraph(Renderer(), u"Renderer");
    return Connect(capture, u"Pin 0", Renderer(), u"In");
  }
  // A renderer of the test's own at the end of a graph; it records every sample.
  dstest::TestRenderer* Renderer() {
    if (renderer_ == nullptr) {
      renderer_ = dstest::TestRenderer::Make(GUID_NULL);
      filters_.push_back(renderer_);
      renderer_->Release();
    }
    return renderer_;
  }
  bool WaitForSamples(size_t count) {
    for (int n = 0; n < 1000 && Renderer()->Samples().size() < count; ++n)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Renderer()->Samples().size() >= count;
  }

  CComPtr<ICreateDevEnum> devEnum_;
  std::vector<CComPtr<IBaseFilter>> filters_;
  CComPtr<IGraphBuilder> graph_;
  CComPtr<IMediaControl> control_;
  dstest::TestRenderer* renderer_ = nullptr;
};

// The size rules and the ids a set does not serve, on the proxy's IKsPropertySet that the interfaces use.
struct tSizeCase {
  const char* name;
  const GUID* category;
  const GUID* set;
  DWORD id;
  DWORD size;
};

class SizeRules : public BoardSettingsEndToEnd, public ::testing::WithParamInterface<tSizeCase> {};

TEST_P(SizeRules, AnEmptyGetAnswersTheSizeAndAShortOneIsRefused) {
  const tSizeCase c = GetParam();
  Boot();
  IBaseFilter* filter = Filter(*c.category);
  ASSERT_NE(filter, nullptr);
  CComPtr<IKsPropertySet> set = PropertySet(filter);
  // The chip register Get carries its record as instance data, as the interfaces pass it.
  std::vector<BYTE> instance(c.id == KSPROPERTY_BOARD_CHIPREGISTERS ? c.size : 0);
  void* instanceData = instance.empty() ? nullptr : instance.data();
  const DWORD instanceLength = static_cast<DWORD>(instance.size());
  DWORD returned = 0;
  EXPECT_EQ(set->Get(*c.set, c.id, instanceData, instanceLength, nullptr, 0, &returned),
            Hr(STATUS_BUFFER_OVERFLOW));
  EXPECT_EQ(returned, c.size);
  std::vector<BYTE> buffer(c.size, 0x5A);
  EXPECT_EQ(set->Get(*c.set, c.id, instanceData, instanceLength, buffer.data(), c.size - 1, &returned),
            Hr(STATUS_BUFFER_TOO_SMALL));
  EXPECT_EQ(buffer, std::vector<BYTE>(c.size, 0x5A));
  // A Set shorter than its record stores nothing.
  std::vector<BYTE> before(c.size);
  ASSERT_EQ(set->Get(*c.set, c.id, instanceData, instanceLength, before.data(), c.size, &returned), S_OK);
  EXPECT_EQ(returned, c.size);
  std::vector<BYTE> shortRecord(c.size - 1, 0);
  EXPECT_EQ(set->Set(*c.set, c.id, nullptr, 0, shortRecord.data(), c.size - 1), E_INVALIDARG);
  if (c.id != KSPROPERTY_BOARD_CHIPREGISTERS) {
    std::vector<BYTE> after(c.size);
    ASSERT_EQ(set->Get(*c.set, c.id, nullptr, 0, after.data(), c.size, &returned), S_OK);
    EXPECT_EQ(after, before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    FixedRecords, SizeRules,
    ::testing::Values(tSizeCase{"CaptureEncoder", &KSCATEGORY_CAPTURE, &KSPROPSETID_CaptureBoard,
                                KSPROPERTY_BOARD_ENCODERPARAMS, 481},
                      tSizeCase{"CaptureRegisters", &KSCATEGORY_CAPTURE, &KSPROPSETID_CaptureBoard,
                                KSPROPERTY_BOARD_CHIPREGISTERS, 568},
                      tSizeCase{"RenderDecoder", &KSCATEGORY_RENDER, &KSPROPSETID_RenderBoard,
                                KSPROPERTY_BOARD_DECODERPARAMS, 24},
                      tSizeCase{"RenderRegisters", &KSCATEGORY_RENDER, &KSPROPSETID_RenderBoard,
                                KSPROPERTY_BOARD_CHIPREGISTERS, 568},
                      tSizeCase{"Codec", &KSCATEGORY_ENCODER, &KSPROPSETID_CodecBoard,
                                KSPROPERTY_BOARD_CODECPARAMS, 253},
                      tSizeCase{"CodecRegisters", &KSCATEGORY_ENCODER, &KSPROPSETID_CodecBoard,
                                KSPROPERTY_BOARD_CHIPREGISTERS, 568}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoardSettingsEndToEnd, RequestsOutsideTheServedIdsAreRefused) {
  Boot();
  IBaseFilter* capture = Filter(KSCATEGORY_CAPTURE);
  IBaseFilter* render = Filter(KSCATEGORY_RENDER);
  IBaseFilter* codec = Filter(KSCATEGORY_ENCODER);
  ASSERT_TRUE(capture && render && codec);
  // Each filter answers its own interface only.
  const std::pair<IBaseFilter*, const GUID*> own[] = {{capture, &IID_ICaptureBoardSettings},
                                                      {render, &IID_IRenderBoardSettings},
                                                      {codec, &IID_ICodecBoardSettings}};
  for (const auto& [filter, iid] : own) {
    for (const GUID* other :
         {&IID_ICaptureBoardSettings, &IID_IRenderBoardSettings, &IID_ICodecBoardSettings}) {
      CComPtr<IUnknown> settings;
      EXPECT_EQ(filter->QueryInterface(*other, reinterpret_cast<void**>(&settings)),
                other == iid ? S_OK : E_NOINTERFACE);
    }
  }
  // The codec table lists the I2C and reserved ids with a handler that serves only the render set.
  CComPtr<IKsPropertySet> codecSet = PropertySet(codec);
  tI2CAccess access{0x88, 0, 0, 1};
  DWORD returned = 0;
  EXPECT_EQ(codecSet->Set(KSPROPSETID_CodecBoard, KSPROPERTY_BOARD_I2C, nullptr, 0, &access, sizeof(access)),
            Hr(STATUS_NOT_IMPLEMENTED));
  EXPECT_EQ(codecSet->Get(KSPROPSETID_CodecBoard, KSPROPERTY_BOARD_I2C, &access, sizeof(access), &access,
                          sizeof(access), &returned),
            Hr(STATUS_NOT_IMPLEMENTED));
  BYTE reserved[kBoardReservedPropertySize] = {};
  EXPECT_EQ(codecSet->Get(KSPROPSETID_CodecBoard, KSPROPERTY_BOARD_RESERVED, reserved, sizeof(reserved),
                          reserved, sizeof(reserved), &returned),
            Hr(STATUS_NOT_IMPLEMENTED));
  // The render set's reserved id, which its interface does not carry, answers and touches nothing.
  CComPtr<IKsPropertySet> renderSet = PropertySet(render);
  std::vector<BYTE> untouched(kBoardReservedPropertySize, 0x3C);
  EXPECT_EQ(renderSet->Get(KSPROPSETID_RenderBoard, KSPROPERTY_BOARD_RESERVED, nullptr, 0, untouched.data(),
                           kBoardReservedPropertySize, &returned),
            S_OK);
  EXPECT_EQ(renderSet->Set(KSPROPSETID_RenderBoard, KSPROPERTY_BOARD_RESERVED, nullptr, 0, untouched.data(),
                           kBoardReservedPropertySize),
            S_OK);
  EXPECT_EQ(untouched, std::vector<BYTE>(kBoardReservedPropertySize, 0x3C));
  // Ids that a set does not list never reach a handler.
  struct tUnlisted {
    IBaseFilter* filter;
    const GUID* set;
    DWORD id;
  };
  const tUnlisted unlisted[] = {{capture, &KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_DECODERPARAMS},
                                {capture, &KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_QUEUESTATS},
                                {render, &KSPROPSETID_RenderBoard, KSPROPERTY_BOARD_ENCODERPARAMS},
                                {codec, &KSPROPSETID_CodecBoard, KSPROPERTY_BOARD_VIDEOINMODE},
                                {codec, &KSPROPSETID_RenderBoard, KSPROPERTY_BOARD_DECODERPARAMS}};
  for (const tUnlisted& u : unlisted) {
    BYTE buffer[568] = {};
    EXPECT_TRUE(
        FAILED(PropertySet(u.filter)->Get(*u.set, u.id, nullptr, 0, buffer, sizeof(buffer), &returned)))
        << u.id;
  }
}

TEST_F(BoardSettingsEndToEnd, CaptureEncoderParametersAreStoredOnlyWhenBothHalvesPass) {
  Boot();
  CComPtr<ICaptureBoardSettings> capture = Settings<ICaptureBoardSettings>(Filter(KSCATEGORY_CAPTURE));
  ASSERT_TRUE(capture);
  tCaptureBoardParms parms{};
  ASSERT_EQ(capture->GetEncoderParams(&parms), S_OK);
  EXPECT_EQ(Bytes(parms), Bytes(DefaultCaptureBoardParms()));

  // One half changed, the other as stored; keepHeader flipped so that every record sent differs.
  const auto Half = [](int half, std::function<void(tZtcKelEncoderType2Parms&)> change) {
    return std::function<void(tCaptureBoardParms&)>(
        [half, change](tCaptureBoardParms& record) { change(record.encoder[half]); });
  };
  ExpectStoredOnlyWhenAccepted<ICaptureBoardSettings, tCaptureBoardParms>(
      capture, &ICaptureBoardSettings::GetEncoderParams, &ICaptureBoardSettings::SetEncoderParams,
      [](tCaptureBoardParms& record) { record.keepHeader ^= 1; },
      {
          {"luma in half 0", Half(0, [](auto& e) { e.videoMode = VIDEOMODE_1080I_LUMA; }), false},
          {"chroma in half 1", Half(1, [](auto& e) { e.videoMode = VIDEOMODE_720P_CHROMA; }), false},
          {"custom mode", Half(1, [](auto& e) { e.videoMode = VIDEOMODE_CUSTOM; }), false},
          {"reserved mode", Half(0, [](auto& e) { e.videoMode = 7; }), false},
          {"mode above 9", Half(0, [](auto& e) { e.videoMode = 10; }), false},
          {"precision", Half(1, [](auto& e) { e.precision = 3; }), false},
          {"seven levels", Half(0, [](auto& e) { e.transformLevels = 7; }), false},
          {"chroma and luma mode", Half(1, [](auto& e) { e.chromaLumaMode = 2; }), false},
          {"stall", Half(0, [](auto& e) { e.stallParameter = 1; }), false},
          {"quality target 255",
           Half(1, [](auto& e) { e.rateWord = MakeRateWord(RATEMODE_TARGET_QUALITY, 255); }), false},
          {"layer count 17", Half(0, [](auto& e) { e.rateWord = MakeRateWord(RATEMODE_ML_SIZE, 17); }),
           false},
          {"raw stream", Half(1, [](auto& e) { e.codeStreamFormat = STREAMFORMAT_RAW; }), false},
          {"zero levels", Half(0, [](auto& e) { e.transformLevels = 0; }), true},
          {"suppressed header", Half(1, [](auto& e) { e.codeStreamFormat = 0x09; }), true},
          {"quality target 2560",
           Half(0, [](auto& e) { e.rateWord = MakeRateWord(RATEMODE_TARGET_QUALITY, 2560); }), true},
          {"luma in half 1", Half(1, [](auto& e) { e.videoMode = VIDEOMODE_1080I_LUMA; }), true},
          {"deinterlaced PAL", Half(0, [](auto& e) { e.videoMode = VIDEOMODE_DEINTERLACED_PAL; }), true},
      });
}

TEST_F(BoardSettingsEndToEnd, CaptureRegistersConnectorI2cAndReservedIds) {
  Boot();
  CComPtr<ICaptureBoardSettings> capture = Settings<ICaptureBoardSettings>(Filter(KSCATEGORY_CAPTURE));
  ASSERT_TRUE(capture);

  // Registers and memory at the addresses the caller wrote; no pin: no chip active.
  tChipRegisterBlock block{};
  block.chip[0].memoryAddress = kWritableAddress;
  block.chip[1].memoryAddress = kUnreadableAddress;
  block.chip[0].chipActive = block.chip[1].chipActive = block.chip[0].skipMemory = 1;
  ASSERT_EQ(capture->GetChipRegisters(&block), S_OK);
  for (const tChipRegisters& chip : block.chip) {
    EXPECT_EQ(chip.chipActive, 0);
    EXPECT_EQ(chip.skipMemory, 0);
    EXPECT_NE(WORD{chip.revision}, 0);
  }
  EXPECT_EQ(DWORD{block.chip[0].memoryAddress}, kWritableAddress);
  EXPECT_EQ(DWORD{block.chip[1].memory[0]}, 0xFFFFFFFFu);
  EXPECT_EQ(DWORD{block.chip[1].memory[63]}, 0xFFFFFFFFu);

  // Without a pin a Set changes both PLLs; chip 1's word is what the board state's value keeps.
  block.chip[0].pllHigh = 0x0008;
  block.chip[0].pllLow = 0x0011;
  block.chip[1].pllHigh = 0x0009;
  block.chip[1].pllLow = 0x0022;
  ASSERT_EQ(capture->SetChipRegisters(&block), S_OK);
  tChipRegisterBlock read{};
  ASSERT_EQ(capture->GetChipRegisters(&read), S_OK);
  EXPECT_EQ(WORD{read.chip[0].pllLow}, 0x0011);
  EXPECT_EQ(WORD{read.chip[1].pllHigh}, 0x0009);
  EXPECT_EQ(WORD{read.chip[1].pllLow}, 0x0022);
  EXPECT_EQ(RegistryValue("PLL_SDPLUS"), 0x00090022u);  // two standard-definition chips: state 2
  EXPECT_EQ(RegistryValue("PLL_SD"), 0x00080003u);

  // The input connector: any value is stored and saved.
  for (ULONG connector : {VIDEOIN_COMPOSITE_6, VIDEOIN_SVIDEO, ULONG{9}}) {
    ULONG value = connector;
    ASSERT_EQ(capture->SetVideoInMode(&value), S_OK);
    value = 0xFFFF;
    ASSERT_EQ(capture->GetVideoInMode(&value), S_OK);
    EXPECT_EQ(value, connector);
    EXPECT_EQ(RegistryValue("VideoInMode"), connector);
  }

  // I2C on the video decoder: a write now, a select, then reads of the selected register; a select does not
  // touch the bus and a write does not change the selection.
  board::I2cDevice* decoder = board::LiveBoard(0)->I2cDeviceAt(0x88);
  ASSERT_NE(decoder, nullptr);
  tI2CAccess write{0x88, 0x0A, 0x5C, 0};
  ASSERT_EQ(capture->SetI2C(&write), S_OK);
  EXPECT_EQ(decoder->Peek(0x0A), 0x5C);
  decoder->Poke(0x0B, 0x77);
  tI2CAccess select{0x88, 0x0B, 0x00, 1};
  decoder->ClearLog();
  ASSERT_EQ(capture->SetI2C(&select), S_OK);
  EXPECT_TRUE(decoder->Log().empty());
  tI2CAccess other{0x88, 0x0A, 0x01, 0};
  ASSERT_EQ(capture->SetI2C(&other), S_OK);
  tI2CAccess readBack{0x11, 0x22, 0x00, 0x44};
  ASSERT_EQ(capture->GetI2C(&readBack), S_OK);
  EXPECT_EQ(readBack.data, 0x77);
  EXPECT_EQ(readBack.deviceAddress, 0x11);  // only the data byte is written
  EXPECT_EQ(readBack.mode, 0x44);
  tI2CAccess absent{0x22, 0x00, 0x00, 0};
  EXPECT_EQ(capture->SetI2C(&absent), Hr(STATUS_UNSUCCESSFUL));
  absent.mode = 1;
  ASSERT_EQ(capture->SetI2C(&absent), S_OK);
  EXPECT_EQ(capture->GetI2C(&absent), Hr(STATUS_UNSUCCESSFUL));

  // The reserved id answers and touches nothing.
  std::vector<BYTE> reserved(kBoardReservedPropertySize, 0xA5);
  EXPECT_EQ(capture->GetReserved(reserved.data()), S_OK);
  EXPECT_EQ(capture->SetReserved(reserved.data()), S_OK);
  EXPECT_EQ(reserved, std::vector<BYTE>(kBoardReservedPropertySize, 0xA5));
}

TEST_F(BoardSettingsEndToEnd, RenderPropertiesWithoutAPin) {
  Boot();
  CComPtr<IRenderBoardSettings> render = Settings<IRenderBoardSettings>(Filter(KSCATEGORY_RENDER));
  ASSERT_TRUE(render);
  tRenderBoardParms parms{};
  ASSERT_EQ(render->GetDecoderParams(&parms), S_OK);
  EXPECT_EQ(Bytes(parms), Bytes(DefaultRenderBoardParms()));

  // One chip's record changed, a bit of the other one's flipped so that every record sent differs.
  const auto Chip = [](int chip, std::function<void(tDecoderParms&)> change) {
    return std::function<void(tRenderBoardParms&)>([chip, change](tRenderBoardParms& record) {
      record.decoder[1 - chip].control2 ^= 0x01;
      change(record.decoder[chip]);
    });
  };
  ExpectStoredOnlyWhenAccepted<IRenderBoardSettings, tRenderBoardParms>(
      render, &IRenderBoardSettings::GetDecoderParams, &IRenderBoardSettings::SetDecoderParams,
      [](tRenderBoardParms&) {},
      {
          {"option 3", Chip(0, [](auto& d) { d.decodeOption = 3; }), false},
          {"byte 3 not 3", Chip(1, [](auto& d) { d.fixed3 = 2; }), false},
          {"option 2 and passed bytes",
           Chip(1,
                [](auto& d) {
                  d.decodeOption = 2;
                  d.control10 = 0x42;
                  d.streamFormat = STREAMFORMAT_JP2;
                }),
           true},
      });

  tChipRegisterBlock block{};
  block.chip[0].memoryAddress = kUnreadableAddress;
  block.chip[1].memoryAddress = kWritableAddress;
  ASSERT_EQ(render->GetChipRegisters(&block), S_OK);
  EXPECT_EQ(block.chip[0].chipActive + block.chip[1].chipActive, 0);
  EXPECT_EQ(DWORD{block.chip[0].memory[10]}, 0xFFFFFFFFu);
  block.chip[0].pllHigh = block.chip[1].pllHigh = 0x0008;
  block.chip[0].pllLow = block.chip[1].pllLow = 0x0044;
  ASSERT_EQ(render->SetChipRegisters(&block), S_OK);
  EXPECT_EQ(RegistryValue("PLL_SDPLUS"), 0x00080044u);

  ULONG connector = VIDEOOUT_COMPOSITE_D;
  ASSERT_EQ(render->SetVideoOutMode(&connector), S_OK);
  connector = 0;
  ASSERT_EQ(render->GetVideoOutMode(&connector), S_OK);
  EXPECT_EQ(connector, VIDEOOUT_COMPOSITE_D);
  EXPECT_EQ(RegistryValue("VideoOutMode"), VIDEOOUT_COMPOSITE_D);

  // No pin: no statistics are written.
  tQueueStats stats{11, 22};
  ASSERT_EQ(render->GetQueueStats(&stats), S_OK);
  EXPECT_EQ(DWORD{stats.framesQueued}, 11u);
  EXPECT_EQ(DWORD{stats.bytesQueued}, 22u);

  board::I2cDevice* decoder = board::LiveBoard(0)->I2cDeviceAt(0x88);
  ASSERT_NE(decoder, nullptr);
  decoder->Poke(0x10, 0x3C);
  tI2CAccess select{0x88, 0x10, 0, 2};
  ASSERT_EQ(render->SetI2C(&select), S_OK);
  tI2CAccess read{};
  ASSERT_EQ(render->GetI2C(&read), S_OK);
  EXPECT_EQ(read.data, 0x3C);
  tI2CAccess write{0x88, 0x10, 0x3D, 0};
  ASSERT_EQ(render->SetI2C(&write), S_OK);
  EXPECT_EQ(decoder->Peek(0x10), 0x3D);
}

TEST_F(BoardSettingsEndToEnd, CodecPropertiesWithoutAPin) {
  Boot();
  CComPtr<ICodecBoardSettings> codec = Settings<ICodecBoardSettings>(Filter(KSCATEGORY_ENCODER));
  ASSERT_TRUE(codec);
  tCodecBoardParms parms{};
  ASSERT_EQ(codec->GetCodecParams(&parms), S_OK);
  EXPECT_EQ(Bytes(parms), Bytes(DefaultCodecBoardParms()));

  // Both records go to the chips at their next boot, so both must pass; any video mode is taken.
  ExpectStoredOnlyWhenAccepted<ICodecBoardSettings, tCodecBoardParms>(
      codec, &ICodecBoardSettings::GetCodecParams, &ICodecBoardSettings::SetCodecParams,
      [](tCodecBoardParms& record) { record.encoder.quantization ^= 1; },
      {
          {"encoder levels", [](auto& p) { p.encoder.transformLevels = 7; }, false},
          {"encoder raw stream", [](auto& p) { p.encoder.codeStreamFormat = STREAMFORMAT_RAW; }, false},
          {"decoder option", [](auto& p) { p.decoder.decodeOption = 3; }, false},
          {"decoder byte 3", [](auto& p) { p.decoder.fixed3 = 0; }, false},
          {"reserved video modes",
           [](auto& p) {
             p.encoder.videoMode = 7;
             p.decoder.videoMode = 9;
             p.keepHeader = 0;
           },
           true},
      });

  // Raw frame format: a Set goes into the host block; without chips a Get writes nothing. A size whose
  // decoded picture does not fit a frame buffer is refused.
  tRawFrameFormat format{720, 480, 0x15, 0x05};
  EXPECT_EQ(codec->SetRawFrameFormat(&format), S_OK);
  tRawFrameFormat big{1920, 1080, 0x15, 0};
  EXPECT_EQ(codec->SetRawFrameFormat(&big), E_INVALIDARG);
  tRawFrameFormat read{1, 2, 3, 4};
  EXPECT_EQ(codec->GetRawFrameFormat(&read), S_OK);
  EXPECT_EQ(Bytes(read), Bytes(tRawFrameFormat{1, 2, 3, 4}));

  // The codec always reports chip 1 active and chip 0 not.
  tChipRegisterBlock block{};
  block.chip[1].memoryAddress = kUnreadableAddress;
  ASSERT_EQ(codec->GetChipRegisters(&block), S_OK);
  EXPECT_EQ(block.chip[0].chipActive, 0);
  EXPECT_EQ(block.chip[1].chipActive, 1);
  EXPECT_EQ(DWORD{block.chip[1].memory[0]}, 0xFFFFFFFFu);
  // Without claimed chips a Set changes the PLLs.
  block.chip[0].pllHigh = block.chip[1].pllHigh = 0x0008;
  block.chip[0].pllLow = block.chip[1].pllLow = 0x0055;
  ASSERT_EQ(codec->SetChipRegisters(&block), S_OK);
  EXPECT_EQ(RegistryValue("PLL_SDPLUS"), 0x00080055u);
}

TEST_F(BoardSettingsEndToEnd, TheConnectorOfAnHdVariantBoardReadsAsTheDiagnosticMode) {
  Boot(BoardVariant::HdVariant);
  CComPtr<ICaptureBoardSettings> capture = Settings<ICaptureBoardSettings>(Filter(KSCATEGORY_CAPTURE));
  CComPtr<IRenderBoardSettings> render = Settings<IRenderBoardSettings>(Filter(KSCATEGORY_RENDER));
  ASSERT_TRUE(capture && render);
  ULONG connector = VIDEOIN_COMPOSITE_3;
  ASSERT_EQ(capture->SetVideoInMode(&connector), S_OK);
  ASSERT_EQ(capture->GetVideoInMode(&connector), S_OK);
  EXPECT_EQ(connector, VIDEOCONNECTOR_HD_DIAGNOSTIC);
  EXPECT_EQ(RegistryValue("VideoInMode"), VIDEOIN_COMPOSITE_3);
  connector = VIDEOOUT_COMPOSITE_A;
  ASSERT_EQ(render->SetVideoOutMode(&connector), S_OK);
  ASSERT_EQ(render->GetVideoOutMode(&connector), S_OK);
  EXPECT_EQ(connector, VIDEOCONNECTOR_HD_DIAGNOSTIC);
  // Four chips' worth of state: both PLLs from the HD value.
  tChipRegisterBlock block{};
  ASSERT_EQ(capture->GetChipRegisters(&block), S_OK);
  block.chip[1].pllHigh = 0x0008;
  block.chip[1].pllLow = 0x0085;
  ASSERT_EQ(capture->SetChipRegisters(&block), S_OK);
  EXPECT_EQ(RegistryValue("PLL_HD"), 0x00080085u);
}

// A capture pin connected, then holding one chip: the record keeps the pin's format, one half stands for
// both, and a register Set writes the chip's memory instead of the PLLs.
TEST_F(BoardSettingsEndToEnd, ACapturePinThatHoldsAChipChangesTheAnswers) {
  Boot();
  IBaseFilter* filter = Filter(KSCATEGORY_CAPTURE);
  CComPtr<ICaptureBoardSettings> capture = Settings<ICaptureBoardSettings>(filter);
  ASSERT_TRUE(capture);
  ASSERT_EQ(CaptureIntoRenderer(filter), S_OK);

  // Connected and stopped: the Set is taken, with the pin's video mode and stream format.
  tCaptureBoardParms parms{};
  ASSERT_EQ(capture->GetEncoderParams(&parms), S_OK);
  parms.encoder[0].videoMode = parms.encoder[1].videoMode = VIDEOMODE_PAL;
  parms.encoder[0].codeStreamFormat = parms.encoder[1].codeStreamFormat = STREAMFORMAT_JP2;
  parms.encoder[0].transformLevels = 4;
  parms.encoder[1].transformLevels = 3;
  EXPECT_EQ(capture->SetEncoderParams(&parms), S_OK);
  tCaptureBoardParms stored{};
  ASSERT_EQ(capture->GetEncoderParams(&stored), S_OK);
  for (int half = 0; half < 2; ++half) {
    EXPECT_EQ(stored.encoder[half].videoMode, VIDEOMODE_NTSC);
    EXPECT_EQ(stored.encoder[half].codeStreamFormat, STREAMFORMAT_J2C);
  }
  EXPECT_EQ(stored.encoder[0].transformLevels, 4);
  EXPECT_EQ(stored.encoder[1].transformLevels, 3);

  // Paused: the pin's chip is booted. Its half is returned for both.
  ASSERT_EQ(control_->Pause(), S_OK);
  tChipRegisterBlock block{};
  block.chip[0].memoryAddress = block.chip[1].memoryAddress = kWritableAddress;
  ASSERT_EQ(capture->GetChipRegisters(&block), S_OK);
  ASSERT_EQ(block.chip[0].chipActive + block.chip[1].chipActive, 1);
  const int chip = block.chip[0].chipActive != 0 ? 0 : 1;
  ASSERT_EQ(capture->GetEncoderParams(&stored), S_OK);
  EXPECT_EQ(stored.encoder[1 - chip].transformLevels, chip == 0 ? 4 : 3);
  EXPECT_EQ(Bytes(stored.encoder[0]), Bytes(stored.encoder[1]));

  // A register Set now writes memory where the skip flag is clear; the PLLs stay.
  const WORD pllLow = block.chip[chip].pllLow;
  tChipRegisterBlock write = block;
  for (int c = 0; c < 2; ++c) {
    write.chip[c].pllLow = static_cast<WORD>(pllLow + 1);
    for (DWORD w = 0; w < 64; ++w) write.chip[c].memory[w] = 0xC0DE0000u + 0x100 * c + w;
  }
  write.chip[1 - chip].skipMemory = 1;
  ASSERT_EQ(capture->SetChipRegisters(&write), S_OK);
  tChipRegisterBlock read{};
  read.chip[0].memoryAddress = read.chip[1].memoryAddress = kWritableAddress;
  ASSERT_EQ(capture->GetChipRegisters(&read), S_OK);
  EXPECT_EQ(WORD{read.chip[chip].pllLow}, pllLow);
  EXPECT_EQ(DWORD{read.chip[chip].memory[5]}, 0xC0DE0000u + 0x100 * chip + 5);
  EXPECT_EQ(DWORD{read.chip[1 - chip].memory[5]}, DWORD{block.chip[1 - chip].memory[5]});

  // A Set programs the booted chip in its live form: a new rate target goes in, the boot-only fields (the
  // levels) wait for the next boot.
  tCaptureBoardParms live = stored;
  live.encoder[chip].rateWord = MakeRateWord(RATEMODE_TARGET_SIZE, 12345);
  live.encoder[chip].transformLevels = 1;
  ASSERT_EQ(capture->SetEncoderParams(&live), S_OK);
  tChipRegisterBlock record{};
  record.chip[0].memoryAddress = record.chip[1].memoryAddress = kParameterRecordAddress;
  ASSERT_EQ(capture->GetChipRegisters(&record), S_OK);
  EXPECT_EQ(DWORD{record.chip[chip].memory[2]}, MakeRateWord(RATEMODE_TARGET_SIZE, 12345));
  EXPECT_EQ(DWORD{record.chip[chip].memory[0]} >> 8 & 0xFF, chip == 0 ? 4u : 3u);

  // Refused records are refused whatever the pin does.
  tCaptureBoardParms bad = stored;
  bad.encoder[chip].precision = 5;
  EXPECT_EQ(capture->SetEncoderParams(&bad), E_INVALIDARG);
  ASSERT_EQ(control_->Stop(), S_OK);
}

// A two-chip capture holds both chips: each half stays its own, and both chips are active.
TEST_F(BoardSettingsEndToEnd, ATwoChipCaptureKeepsBothHalves) {
  Boot(BoardVariant::HdModule);
  IBaseFilter* filter = Filter(KSCATEGORY_CAPTURE);
  CComPtr<ICaptureBoardSettings> capture = Settings<ICaptureBoardSettings>(filter);
  ASSERT_TRUE(capture);
  tCaptureBoardParms parms{};
  ASSERT_EQ(capture->GetEncoderParams(&parms), S_OK);
  parms.encoder[0].videoMode = VIDEOMODE_1080I_CHROMA;
  parms.encoder[1].videoMode = VIDEOMODE_1080I_LUMA;
  parms.encoder[0].transformLevels = 4;
  ASSERT_EQ(capture->SetEncoderParams(&parms), S_OK);
  ASSERT_EQ(CaptureIntoRenderer(filter), S_OK);
  ASSERT_EQ(control_->Pause(), S_OK);
  tCaptureBoardParms stored{};
  ASSERT_EQ(capture->GetEncoderParams(&stored), S_OK);
  EXPECT_EQ(Bytes(stored), Bytes(parms));
  tChipRegisterBlock block{};
  ASSERT_EQ(capture->GetChipRegisters(&block), S_OK);
  EXPECT_EQ(block.chip[0].chipActive, 1);
  EXPECT_EQ(block.chip[1].chipActive, 1);
  ASSERT_TRUE(SUCCEEDED(control_->Run()));
  // The chips' first pictures after their boot may miss the header search on a slow host (a sanitizer
  // build): an empty sample then; every sample with data holds both halves of one field.
  auto captured = [this] {
    size_t n = 0;
    for (const dstest::Received& sample : Renderer()->Samples()) n += sample.data.empty() ? 0 : 1;
    return n;
  };
  for (int n = 0; n < 1000 && captured() < 4; ++n) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(SUCCEEDED(control_->Stop()));
  EXPECT_GE(captured(), 4u);
  for (const dstest::Received& sample : Renderer()->Samples()) {
    if (sample.data.empty()) continue;
    ASSERT_GT(sample.data.size(), 32u);
    const size_t luma = 16 + 4ull * (static_cast<size_t>(sample.data[12]) << 24 | sample.data[13] << 16 |
                                     sample.data[14] << 8 | sample.data[15]);
    ASSERT_LT(luma + 16, sample.data.size());
    EXPECT_EQ(std::memcmp(&sample.data[0], &sample.data[luma], 8), 0);  // one field: F0/F1, frame number
  }
}

// Capture running: a new rate target reaches the chip in its live form and shows in the next samples; the
// number of levels is one of the fields a chip takes only at its boot, so it shows after the next start.
TEST_F(BoardSettingsEndToEnd, AParameterChangeWhileCapturingReachesTheNextFrames) {
  Boot();
  IBaseFilter* filter = Filter(KSCATEGORY_CAPTURE);
  CComPtr<ICaptureBoardSettings> capture = Settings<ICaptureBoardSettings>(filter);
  ASSERT_TRUE(capture);
  ASSERT_EQ(CaptureIntoRenderer(filter), S_OK);
  tCaptureBoardParms parms{};
  ASSERT_EQ(capture->GetEncoderParams(&parms), S_OK);
  parms.encoder[0].rateWord = parms.encoder[1].rateWord = MakeRateWord(RATEMODE_NO_TRUNCATION, 0);
  ASSERT_EQ(capture->SetEncoderParams(&parms), S_OK);
  ASSERT_TRUE(SUCCEEDED(control_->Run()));
  ASSERT_TRUE(WaitForSamples(4));
  const std::vector<BYTE> unlimited = Renderer()->Samples().back().data;
  ASSERT_EQ(LevelsOf(unlimited), 5);

  const DWORD target = static_cast<DWORD>(unlimited.size() / 4);
  parms.encoder[0].rateWord = parms.encoder[1].rateWord = MakeRateWord(RATEMODE_TARGET_SIZE, target);
  parms.encoder[0].transformLevels = parms.encoder[1].transformLevels = 2;
  const size_t before = Renderer()->Samples().size();
  ASSERT_EQ(capture->SetEncoderParams(&parms), S_OK);
  // The Set has programmed the running chip: its record holds the new rate word (the levels wait for a
  // boot).
  tChipRegisterBlock block{};
  block.chip[0].memoryAddress = block.chip[1].memoryAddress = kParameterRecordAddress;
  ASSERT_EQ(capture->GetChipRegisters(&block), S_OK);
  ASSERT_EQ(block.chip[0].chipActive + block.chip[1].chipActive, 1);
  const tChipRegisters& chip = block.chip[block.chip[0].chipActive != 0 ? 0 : 1];
  EXPECT_EQ(DWORD{chip.memory[2]}, MakeRateWord(RATEMODE_TARGET_SIZE, target));
  EXPECT_EQ(DWORD{chip.memory[0]} >> 8 & 0xFF, 5u);  // video mode, precision, levels, ... in chip order

  // The pictures the chip had taken before (up to four coding and four waiting for the host) keep the old
  // target; every later one has the new one.
  constexpr size_t kPicturesInTheChip = 8;
  ASSERT_TRUE(WaitForSamples(before + kPicturesInTheChip + 6));
  auto samples = Renderer()->Samples();
  std::optional<size_t> first;
  for (size_t n = before; n < samples.size(); ++n) {
    const bool limited = samples[n].data.size() <= 16 + target;
    if (!first && limited) first = n;
    if (first) {
      EXPECT_TRUE(limited) << "sample " << n << ": " << samples[n].data.size();
    }
    EXPECT_EQ(LevelsOf(samples[n].data), 5) << "sample " << n;
  }
  ASSERT_TRUE(first.has_value());
  EXPECT_LE(*first, before + kPicturesInTheChip + 1);

  // A new start boots the chip, which then takes the whole record.
  ASSERT_TRUE(SUCCEEDED(control_->Stop()));
  const size_t restarted = Renderer()->Samples().size();
  ASSERT_TRUE(SUCCEEDED(control_->Run()));
  ASSERT_TRUE(WaitForSamples(restarted + 3));
  samples = Renderer()->Samples();
  for (size_t n = restarted; n < samples.size(); ++n) {
    EXPECT_EQ(LevelsOf(samples[n].data), 2) << "sample " << n;
    EXPECT_LE(samples[n].data.size(), 16 + target) << "sample " << n;
  }
  ASSERT_TRUE(SUCCEEDED(control_->Stop()));
}

// Capture feeding the render filter on one board: the render pin holds the other chip.
TEST_F(BoardSettingsEndToEnd, ARenderPinThatHoldsAChipCountsItsSamples) {
  Boot();
  IBaseFilter* captureFilter = Filter(KSCATEGORY_CAPTURE);
  IBaseFilter* renderFilter = Filter(KSCATEGORY_RENDER);
  CComPtr<IRenderBoardSettings> render = Settings<IRenderBoardSettings>(renderFilter);
  ASSERT_TRUE(render);
  tRenderBoardParms parms{};
  ASSERT_EQ(render->GetDecoderParams(&parms), S_OK);
  parms.decoder[0].control10 = 0x01;
  parms.decoder[1].control10 = 0x02;
  ASSERT_EQ(render->SetDecoderParams(&parms), S_OK);
  AddToGraph(captureFilter, u"Capture");
  AddToGraph(renderFilter, u"Render");
  ASSERT_EQ(Connect(captureFilter, u"Pin 0", renderFilter, u"Pin 0"), S_OK);
  ASSERT_EQ(control_->Pause(), S_OK);

  tChipRegisterBlock block{};
  ASSERT_EQ(render->GetChipRegisters(&block), S_OK);
  ASSERT_EQ(block.chip[0].chipActive + block.chip[1].chipActive, 1);
  const int chip = block.chip[0].chipActive != 0 ? 0 : 1;
  tRenderBoardParms stored{};
  ASSERT_EQ(render->GetDecoderParams(&stored), S_OK);
  EXPECT_EQ(stored.decoder[0].control10, chip == 0 ? 0x01 : 0x02);
  EXPECT_EQ(Bytes(stored.decoder[0]), Bytes(stored.decoder[1]));

  ASSERT_TRUE(SUCCEEDED(control_->Run()));
  tQueueStats stats{};
  for (int n = 0; n < 500 && DWORD{stats.framesQueued} < 4; ++n) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(render->GetQueueStats(&stats), S_OK);
  }
  EXPECT_GE(DWORD{stats.framesQueued}, 4u);
  EXPECT_GT(DWORD{stats.bytesQueued}, 16u * DWORD{stats.framesQueued});
  // While it runs, records are still checked, and good ones reach the chip.
  tRenderBoardParms bad = stored;
  bad.decoder[chip].fixed3 = 4;
  EXPECT_EQ(render->SetDecoderParams(&bad), E_INVALIDARG);
  stored.decoder[chip].control10 = 0x03;
  EXPECT_EQ(render->SetDecoderParams(&stored), S_OK);
  // The chip's decoder record (three words in the chip's order) holds it at once.
  tChipRegisterBlock record{};
  record.chip[0].memoryAddress = record.chip[1].memoryAddress = kParameterRecordAddress;
  ASSERT_EQ(render->GetChipRegisters(&record), S_OK);
  EXPECT_EQ(DWORD{record.chip[chip].memory[2]} >> 8 & 0xFF, 0x03u);
  EXPECT_EQ(DWORD{record.chip[chip].memory[0]} & 0xFF, 3u);
  ASSERT_TRUE(SUCCEEDED(control_->Stop()));
}

// Capture feeding the codec's decode: the codec's chip reports the picture size of its host block.
TEST_F(BoardSettingsEndToEnd, ACodecThatHoldsAChipReadsTheRawFormatFromIt) {
  Boot();
  IBaseFilter* captureFilter = Filter(KSCATEGORY_CAPTURE);
  IBaseFilter* codecFilter = Filter(KSCATEGORY_ENCODER);
  CComPtr<ICodecBoardSettings> codec = Settings<ICodecBoardSettings>(codecFilter);
  ASSERT_TRUE(codec);
  AddToGraph(captureFilter, u"Capture");
  AddToGraph(codecFilter, u"Codec");
  AddToGraph(Renderer(), u"Renderer");
  ASSERT_EQ(Connect(captureFilter, u"Pin 0", codecFilter, u"Pin 1"), S_OK);
  // The codec output offers YUY2 of its input's size once the input is connected.
  ASSERT_EQ(Connect(codecFilter, u"Pin 0", Renderer(), u"In"), S_OK);
  ASSERT_EQ(control_->Pause(), S_OK);

  tRawFrameFormat format{1, 2, 3, 4};
  ASSERT_EQ(codec->GetRawFrameFormat(&format), S_OK);
  EXPECT_EQ(WORD{format.width}, 720);
  EXPECT_EQ(WORD{format.height}, 243);  // the chip takes an NTSC field as 243 lines
  tChipRegisterBlock block{};
  block.chip[0].memoryAddress = block.chip[1].memoryAddress = kWritableAddress;
  ASSERT_EQ(codec->GetChipRegisters(&block), S_OK);
  EXPECT_EQ(block.chip[0].chipActive, 0);
  EXPECT_EQ(block.chip[1].chipActive, 1);
  ASSERT_TRUE(SUCCEEDED(control_->Run()));
  ASSERT_TRUE(WaitForSamples(2));
  ASSERT_TRUE(SUCCEEDED(control_->Stop()));
  // Pictures of the chip's size (a decode that a slow host does not finish within the filter's wait comes
  // out empty).
  for (const dstest::Received& picture : Renderer()->Samples()) {
    if (!picture.data.empty()) {
      EXPECT_EQ(picture.data.size(), 720u * 243 * 2);
    }
  }
}

}  // namespace
}  // namespace boardtest
