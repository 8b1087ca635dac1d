// The driver's filters as user mode finds them: through the system device enumerator, the proxy filter's
// IKsPropertySet and a graph around the proxy, on the simulated board.

#include <gtest/gtest.h>

#include <vector>

#include "Driver/Device/DriverGuids.h"
#include "Driver/tests/FirmwareImages.h"
#include "Driver/tests/SimulatedBoard.h"
#include "Include/BoardProperties.h"
#include "Include/BoardRecords.h"
#include "Include/MediaSubtypes.h"
#include "Platform/Board/Chip/J2kCodec.h"
#include "Platform/Board/Chip/TestPatternSource.h"
#include "Platform/Board/EvaluationBoard.h"
#include "Platform/Board/Machine.h"
#include "Platform/Com/ComApi.h"
#include "Platform/DirectShow/ControlInterfaces.h"
#include "Platform/DirectShow/FilterInterfaces.h"
#include "Platform/DirectShow/KsInterfaces.h"
#include "Platform/DirectShow/MonikerInterfaces.h"
#include "Platform/DirectShow/Uuids.h"
#include "Platform/DirectShow/tests/TestFilters.h"
#include "Platform/Streaming/DeviceControl.h"
#include "Platform/Testing/TestEnvironment.h"

namespace tressil {
namespace {

ULONG Be32(const std::vector<BYTE>& bytes, std::size_t at) {
  return static_cast<ULONG>(bytes[at]) << 24 | static_cast<ULONG>(bytes[at + 1]) << 16 |
         static_cast<ULONG>(bytes[at + 2]) << 8 | bytes[at + 3];
}

// How a test frame ends: with the raw frame trailer (the raw-frame subtype) or not at all (plain YUY2).
enum class eFrameEnd { FullTrailer, UnchangedTrailer, None };

// The first field of an NTSC frame of the test pattern showing its frame number, as 8-bit YUY2 of 720 x 244
// whose last line is black, so that pixel bytes read as a trailer would ask for a change of frame size.
std::vector<BYTE> TestFrame(std::uint32_t number, eFrameEnd end) {
  board::VideoPicture field;
  board::TestPatternSource(board::VideoStandard::Ntsc).Picture(2ull * number, field);
  constexpr WORD w = 720;
  constexpr WORD h = 244;
  std::vector<BYTE> frame(std::size_t{w} * h * 2);
  for (std::size_t i = 0; i < frame.size(); i += 4) {
    const std::size_t pixel = i / 2;
    const bool inField = pixel < std::size_t{w} * (h - 1) && pixel + 1 < field.y.size();
    frame[i] = inField ? field.y[pixel] : 16;
    frame[i + 1] = inField ? field.cb[pixel / 2] : 128;
    frame[i + 2] = inField ? field.y[pixel + 1] : 16;
    frame[i + 3] = inField ? field.cr[pixel / 2] : 128;
  }
  std::vector<BYTE> trailer;
  if (end == eFrameEnd::FullTrailer) {
    trailer = {static_cast<BYTE>(w >> 8),
               static_cast<BYTE>(w),
               static_cast<BYTE>(h >> 8),
               static_cast<BYTE>(h),
               0x00,
               0x15};
  } else if (end == eFrameEnd::UnchangedTrailer) {
    trailer = {0, 0, 0, 0, 0x80, 0x00};
  }
  frame.insert(frame.end(), trailer.begin(), trailer.end());
  return frame;
}

// The test pattern's frame number in a code-stream; -1 when it does not decode or read.
long CounterOf(const BYTE* data, std::size_t size) {
  board::DecodedImage image;
  if (!board::DecodeCodeStream(data, size, 2, image) || image.components < 1) return -1;
  const auto counter = board::ReadFrameCounter(image.planes[0].data(), image.componentWidth[0],
                                               image.componentHeight[0], image.componentWidth[0], 480);
  return counter.has_value() ? static_cast<long>(*counter) : -1;
}

class ThroughTheProxy : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteFirmwareFile("encType2.kel", testing::RawEncoderImage());
    testing::BootOnBoard(board::BoardVariant::TwoChipSd);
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
  void BindCapture() { Bind(KSCATEGORY_CAPTURE); }
  // The first board's filter of a category, and its property set interface.
  void Bind(const GUID& category) {
    IEnumMoniker* enumerator = nullptr;
    ASSERT_EQ(devEnum_->CreateClassEnumerator(category, &enumerator, 0), S_OK);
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

struct tEncodeCase {
  const char* name;
  GUID subtype;
  bool trailer;  // raw frames: the first with the frame size, the others "unchanged"
};

void PrintTo(const tEncodeCase& c, std::ostream* os) {
  *os << c.name;
}

class CodecEncodeThroughTheProxy : public ThroughTheProxy,
                                   public ::testing::WithParamInterface<tEncodeCase> {};

// Frames from a source through the codec filter into a renderer: the codec output connects once the input
// has (its media type then follows the input), and every frame comes out as its own code-stream.
TEST_P(CodecEncodeThroughTheProxy, EveryFrameOfAGraphComesOutAsItsCodeStream) {
  constexpr int kFrames = 5;
  constexpr std::uint32_t kFirstNumber = 40;
  const tEncodeCase& c = GetParam();
  auto frameEnd = [&c](int n) {
    return !c.trailer ? eFrameEnd::None : n == 0 ? eFrameEnd::FullTrailer : eFrameEnd::UnchangedTrailer;
  };
  Bind(KSCATEGORY_ENCODER);
  dstest::TestSource* source = dstest::TestSource::Make(c.subtype, kFrames);
  source->width = 720;
  source->height = 244;
  source->payload = TestFrame(kFirstNumber, frameEnd(0));
  source->beforeSample = [source, frameEnd](int n) {
    source->payload = TestFrame(kFirstNumber + n, frameEnd(n));
  };
  dstest::TestRenderer* renderer = dstest::TestRenderer::Make(MEDIASUBTYPE_J2kCompressed);
  IGraphBuilder* graph = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                             reinterpret_cast<void**>(&graph)),
            S_OK);
  ASSERT_EQ(graph->AddFilter(source, u"Source"), S_OK);
  ASSERT_EQ(graph->AddFilter(filter_, u"Codec"), S_OK);
  ASSERT_EQ(graph->AddFilter(renderer, u"Renderer"), S_OK);
  IPin* pins[4] = {};
  ASSERT_EQ(source->FindPin(u"Out", &pins[0]), S_OK);
  ASSERT_EQ(filter_->FindPin(u"Pin 1", &pins[1]), S_OK);
  ASSERT_EQ(filter_->FindPin(u"Pin 0", &pins[2]), S_OK);
  ASSERT_EQ(renderer->FindPin(u"In", &pins[3]), S_OK);
  // Before the input connects the output has no format to offer.
  EXPECT_TRUE(FAILED(graph->ConnectDirect(pins[2], pins[3], nullptr)));
  ASSERT_EQ(graph->ConnectDirect(pins[0], pins[1], nullptr), S_OK);
  ASSERT_EQ(graph->ConnectDirect(pins[2], pins[3], nullptr), S_OK);
  AM_MEDIA_TYPE connected{};
  ASSERT_EQ(pins[2]->ConnectionMediaType(&connected), S_OK);
  EXPECT_EQ(connected.subtype, MEDIASUBTYPE_J2kCompressed);
  ASSERT_GE(connected.cbFormat, sizeof(VIDEOINFOHEADER2));
  EXPECT_EQ(reinterpret_cast<const VIDEOINFOHEADER2*>(connected.pbFormat)->bmiHeader.biWidth, 720);
  EXPECT_EQ(reinterpret_cast<const VIDEOINFOHEADER2*>(connected.pbFormat)->bmiHeader.biHeight, 244);
  FreeMediaType(connected);

  IMediaControl* control = nullptr;
  IMediaEvent* events = nullptr;
  ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
  ASSERT_EQ(graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events)), S_OK);
  ASSERT_TRUE(SUCCEEDED(control->Run()));
  LONG code = 0;
  EXPECT_EQ(events->WaitForCompletion(20000, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  EXPECT_TRUE(SUCCEEDED(control->Stop()));
  const std::vector<dstest::Received> samples = renderer->Samples();
  for (IPin* pin : pins) pin->Release();
  events->Release();
  control->Release();
  graph->Release();
  source->Release();
  renderer->Release();

  ASSERT_EQ(samples.size(), static_cast<std::size_t>(kFrames));
  for (std::size_t n = 0; n < samples.size(); ++n) {
    SCOPED_TRACE(n);
    const std::vector<BYTE>& data = samples[n].data;
    // Each sample keeps its header (the codec block's default) in front of the code-stream.
    ASSERT_GT(data.size(), 16u);
    EXPECT_EQ(Be32(data, 0), 0xFFFFFFF0u);
    EXPECT_EQ(Be32(data, 4), n);  // the chip counts the frames it coded from memory
    const std::size_t payload = 4ull * Be32(data, 12);
    ASSERT_LE(16 + payload, data.size());
    EXPECT_EQ(CounterOf(data.data() + 16, payload), static_cast<long>(kFirstNumber + n));
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, CodecEncodeThroughTheProxy,
                         ::testing::Values(tEncodeCase{"RawFrames", MEDIASUBTYPE_RawFrames, true},
                                           tEncodeCase{"Yuy2", MEDIASUBTYPE_YUY2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tressil
