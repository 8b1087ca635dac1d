// The format conversion filter in graphs: decoded video to the video renderer, an ASF JPEG2000 stream from
// the ASF reader on to the next filter.

#include <gtest/gtest.h>

#include <thread>

#include "Filters/Nasprel/tests/NetTestGraph.h"
#include "Filters/Nasprel/tests/NetTestSamples.h"
#include "Include/MediaSubtypes.h"
#include "Platform/Com/Guid.h"
#include "Platform/DirectShow/OutsideFilters.h"
#include "Platform/DirectShow/Testing/AsfClip.h"
#include "Platform/DirectShow/Uuids.h"
#include "Platform/DirectShow/VideoMixingRenderer.h"

namespace {

using namespace net_testing;

// Test bytes whose lines differ. The i / 1440 term adds one more per YUY2 line of 720 pixels;
// without it the lines would repeat every eighth time, because 8 x 1440 x 3 is a multiple of 256,
// and a misplaced line could go unnoticed.
std::vector<BYTE> Pattern(std::size_t length, BYTE seed) {
  std::vector<BYTE> bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<BYTE>(seed + i * 3 + i / 1440);
  return bytes;
}

// The expected output, computed here independently of the filter's own conversion.
std::vector<BYTE> MinusOffset(std::vector<BYTE> bytes) {
  for (BYTE& b : bytes) b = static_cast<BYTE>(b - 128);
  return bytes;
}

// Runs the registered filter inside real graphs, so type negotiation, buffer sizes and delivery
// are tested along with the conversion.
class Conversion : public ::testing::Test {
 protected:
  // The plugin has to be registered before MakeConverter can create the filter by its class ID.
  void SetUp() override { ASSERT_EQ(RegisterPlugin("Maltrov.so"), S_OK); }

  // The caller owns the returned reference.
  static IBaseFilter* MakeConverter() {
    IBaseFilter* converter = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_FormatConversionFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&converter)),
              S_OK);
    return converter;
  }
  // Returns the n-th pin with a reference that the caller releases. For the converter, 0 is the
  // input and 1 the output.
  static IPin* PinOf(IBaseFilter* filter, int n) {
    IEnumPins* pins = nullptr;
    filter->EnumPins(&pins);
    IPin* pin = nullptr;
    pins->Skip(static_cast<ULONG>(n));
    pins->Next(1, &pin, nullptr);
    pins->Release();
    return pin;
  }

  // source -> converter -> video renderer; the frames the renderer kept.
  static std::vector<dshow::VideoFrame> Render(const CMediaType& type, std::vector<std::vector<BYTE>> samples,
                                               HRESULT* connected = nullptr, ULONG* sampleSize = nullptr) {
    Graph graph;
    SampleSource* source = SampleSource::Make(type, samples, std::chrono::milliseconds(0));
    IBaseFilter* converter = MakeConverter();
    IBaseFilter* renderer = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_VideoMixingRenderer9, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&renderer)),
              S_OK);
    graph.builder->AddFilter(source, u"source");
    graph.builder->AddFilter(converter, u"converter");
    graph.builder->AddFilter(renderer, u"renderer");
    IPin* in = PinOf(converter, 0);
    IPin* out = PinOf(converter, 1);
    IPin* render = FirstPin(renderer);
    // The input side comes first: the converter refuses to name output types until its input is
    // connected.
    HRESULT hr = graph.Connect(source->OutputPin(), in);
    if (SUCCEEDED(hr)) hr = graph.Connect(out, render);
    // Lets a test expect a refused connection; the frame list is then empty, as the graph is never
    // run.
    if (connected) *connected = hr;
    AM_MEDIA_TYPE rendered{};
    if (SUCCEEDED(hr) && sampleSize && render->ConnectionMediaType(&rendered) == S_OK) {
      *sampleSize = rendered.lSampleSize;
      // ConnectionMediaType fills in a copy whose format block belongs to the caller.
      FreeMediaType(rendered);
    }
    std::vector<dshow::VideoFrame> frames;
    if (SUCCEEDED(hr)) {
      source->Open();
      EXPECT_EQ(graph.control->Run(), S_OK);
      IMediaEvent* events = Query<IMediaEvent>(graph.builder, IID_IMediaEvent);
      LONG code = 0;
      // Waits up to 20 seconds for the end of the stream, so that a stuck graph fails the test
      // instead of hanging it.
      EXPECT_EQ(events->WaitForCompletion(20000, &code), S_OK);
      events->Release();
      graph.control->Stop();
      IRecentVideoFrames* recent = Query<IRecentVideoFrames>(renderer, IID_IRecentVideoFrames);
      // Read after Stop, when no more frames arrive.
      recent->GetRecentFrames(&frames);
      recent->Release();
    }
    in->Release();
    out->Release();
    render->Release();
    // The filters leave the graph before the test gives up its own references.
    graph.builder->RemoveFilter(source);
    graph.builder->RemoveFilter(converter);
    graph.builder->RemoveFilter(renderer);
    source->Release();
    converter->Release();
    renderer->Release();
    return frames;
  }
};

// Two samples with different seeds show that each frame arrives once, in order and with its own
// bytes.
TEST_F(Conversion, DecodedYuy2FramesReachTheRendererWithTheOffset) {
  // 720 x 480 x 2 = 691200 bytes, which is also the sample size expected in the connected type.
  const std::size_t frame = 720 * 480 * 2;
  const std::vector<std::vector<BYTE>> samples = {Pattern(frame, 0), Pattern(frame, 77)};
  ULONG sampleSize = 0;
  const std::vector<dshow::VideoFrame> frames =
      Render(VideoType(MEDIASUBTYPE_YUY2, 720, 480), samples, nullptr, &sampleSize);
  EXPECT_EQ(sampleSize, frame);  // the whole frame, two bytes a pixel
  // Must stop the test on failure, since the loop below indexes two frames.
  ASSERT_EQ(frames.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(frames[i].subtype, MEDIASUBTYPE_YUY2);
    EXPECT_EQ(frames[i].width, 720);
    EXPECT_EQ(frames[i].height, 480);
    EXPECT_EQ(frames[i].data, MinusOffset(samples[i]));
  }
  // A line of 0x00 becomes 0x80.
  EXPECT_EQ(Render(VideoType(MEDIASUBTYPE_YUY2, 720, 480), {std::vector<BYTE>(frame, 0)})[0].data,
            std::vector<BYTE>(frame, 0x80));
}

// The type says 1280 x 720, but the sample holds a 640 x 360 picture: 230400 bytes of interleaved
// chroma followed by 230400 bytes of luma.
TEST_F(Conversion, APlanarHighDefinitionFrameBecomesAHalfSizeIyuvPicture) {
  const std::size_t input = 2 * 640 * 360;
  const std::vector<BYTE> sample = Pattern(input, 5);
  const std::vector<dshow::VideoFrame> frames = Render(VideoType(MEDIASUBTYPE_IYUV, 1280, 720), {sample});
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].subtype, MEDIASUBTYPE_IYUV);
  EXPECT_EQ(frames[0].width, 640);
  EXPECT_EQ(frames[0].height, 360);
  ASSERT_EQ(frames[0].data.size(), 640u * 360u * 3 / 2);
  // The first output byte is luma, taken from just behind the chroma block.
  EXPECT_EQ(frames[0].data[0], static_cast<BYTE>(sample[640 * 360] - 128));
  // The U plane follows the luma at 230400 and starts with input byte 0; the V plane, 57600 bytes
  // further on, starts with input byte 1.
  EXPECT_EQ(frames[0].data[640 * 360], static_cast<BYTE>(sample[0] - 128));
  EXPECT_EQ(frames[0].data[640 * 360 + 640 * 360 / 4], static_cast<BYTE>(sample[1] - 128));
}

// Covers three outcomes for bad sizes: a refused connection, a shortened frame and a dropped
// sample.
TEST_F(Conversion, RefusesEmptyPicturesAndPassesOnTheLinesAShortSampleHolds) {
  // With a height of 0 no output type can be built. For YUY2 the fallback does not help either,
  // because no output format has been set yet, so the connection fails.
  for (const LONG height : {0L}) {
    HRESULT connected = S_OK;
    Render(VideoType(MEDIASUBTYPE_YUY2, 720, height), {Pattern(1440, 0)}, &connected);
    EXPECT_TRUE(FAILED(connected)) << height;
    Render(VideoType(MEDIASUBTYPE_IYUV, 1280, height), {Pattern(1440, 0)}, &connected);
    EXPECT_TRUE(FAILED(connected)) << height;
  }
  // A decoded NTSC field holds 243 of the format's 244 lines: those lines go on; a sample shorter than a
  // line is dropped; the whole frame after them is delivered.
  const std::size_t frame = 720 * 244 * 2;
  // The first sample is 351360 - 1440 = 349920 bytes, exactly 243 lines. The second, 100 bytes, is
  // less than one line of 1440.
  const std::vector<dshow::VideoFrame> frames = Render(
      VideoType(MEDIASUBTYPE_YUY2, 720, 244), {Pattern(frame - 1440, 1), Pattern(100, 3), Pattern(frame, 2)});
  // Two frames out of three samples: the drop in the middle does not end the stream.
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].data, MinusOffset(Pattern(frame - 1440, 1)));
  EXPECT_EQ(frames[1].data, MinusOffset(Pattern(frame, 2)));
  // Planar frames are not shortened: 1000 bytes against the 460800 needed means that nothing is
  // delivered, though the graph still completes.
  EXPECT_TRUE(Render(VideoType(MEDIASUBTYPE_IYUV, 1280, 720), {Pattern(1000, 0)}).empty());
}

// Under the system's own FourCC and under the one outside tools write.
class AsfConversion : public Conversion, public ::testing::WithParamInterface<DWORD> {};

TEST_P(AsfConversion, AnAsfJpeg2000StreamGoesOnWithItsStreamTypeAndFirstSegment) {
  ASSERT_EQ(dshow::RegisterOutsideFilters(), S_OK);
  const std::vector<std::vector<BYTE>> samples = {StreamSample(6, 1, 3000), StreamSample(6, 2, 5000)};
  const std::string path = (ztc::testing::WorkDir() / "clip.asf").string();
  dshow_testing::WriteZt2jAsf(path, samples, 1280, 720, MEDIASUBTYPE_J2kCompressed2, GetParam());

  Graph graph;
  IBaseFilter* reader = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_WMAsfReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             reinterpret_cast<void**>(&reader)),
            S_OK);
  IFileSourceFilter* file = Query<IFileSourceFilter>(reader, IID_IFileSourceFilter);
  const std::u16string name(path.begin(), path.end());
  ASSERT_EQ(file->Load(name.c_str(), nullptr), S_OK);
  file->Release();
  IBaseFilter* converter = MakeConverter();
  RecordingSink* sink = RecordingSink::Make();
  graph.builder->AddFilter(reader, u"reader");
  graph.builder->AddFilter(converter, u"converter");
  graph.builder->AddFilter(sink, u"sink");
  IPin* readerOut = FirstPin(reader);
  IPin* in = PinOf(converter, 0);
  IPin* out = PinOf(converter, 1);
  ASSERT_EQ(graph.Connect(readerOut, in), S_OK);
  ASSERT_EQ(graph.Connect(out, sink->InputPin()), S_OK);

  const CMediaType type = sink->ConnectedType();
  EXPECT_EQ(type.subtype, MEDIASUBTYPE_J2kCompressed2);
  ASSERT_EQ(type.formattype, FORMAT_VideoInfo2);
  VIDEOINFOHEADER2 format;
  std::memcpy(&format, type.Format(), sizeof format);
  EXPECT_EQ(format.dwBitRate, 1769472000u);  // template 7: a 1280-wide JP2 stream
  EXPECT_EQ(format.bmiHeader.biWidth, 1280);
  EXPECT_EQ(format.bmiHeader.biHeight, 720);

  ASSERT_EQ(graph.control->Run(), S_OK);
  EXPECT_TRUE(sink->WaitFor([](const auto& s) { return s.size() >= 2; }));
  graph.control->Stop();
  const auto received = sink->Samples();
  ASSERT_EQ(received.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const std::size_t chroma = 16 + 4 * ztc::ReadBe32(samples[i].data() + 12);
    EXPECT_EQ(received[i], std::vector<BYTE>(samples[i].begin(), samples[i].begin() + chroma));
  }
  readerOut->Release();
  in->Release();
  out->Release();
  graph.builder->RemoveFilter(reader);
  graph.builder->RemoveFilter(converter);
  graph.builder->RemoveFilter(sink);
  reader->Release();
  converter->Release();
  sink->Release();
}

INSTANTIATE_TEST_SUITE_P(FourCCs, AsfConversion,
                         ::testing::Values(MAKEFOURCC('Z', 'T', '2', 'J'), MAKEFOURCC('m', 'j', 'p', '2')));

// source (gated shut until the test opens it: one frame of its own) -> converter -> a kernel-streaming sink;
// the test also hands samples to the converter's input pin itself.
class DirectConversion : public Conversion {
 protected:
  void SetUp() override {
    Conversion::SetUp();
    source = SampleSource::Make(VideoType(MEDIASUBTYPE_YUY2, 16, 2), {Pattern(64, 0)},
                                std::chrono::milliseconds(0));
    converter = MakeConverter();
    board = RecordingSink::Make(/*kernelStreaming=*/true);
    graph.builder->AddFilter(source, u"source");
    graph.builder->AddFilter(converter, u"converter");
    graph.builder->AddFilter(board, u"board");
    in = PinOf(converter, 0);
    out = PinOf(converter, 1);
    ASSERT_EQ(graph.Connect(source->OutputPin(), in), S_OK);
    ASSERT_EQ(graph.Connect(out, board->InputPin()), S_OK);
    ASSERT_EQ(in->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input)), S_OK);
    ASSERT_EQ(input->GetAllocator(&allocator), S_OK);
  }
  void TearDown() override {
    graph.control->Stop();
    allocator->Release();
    input->Release();
    in->Release();
    out->Release();
    graph.builder->RemoveFilter(source);
    graph.builder->RemoveFilter(converter);
    graph.builder->RemoveFilter(board);
    source->Release();
    converter->Release();
    board->Release();
  }
  // One 16 x 2 YUY2 frame of this value through the converter's input pin.
  HRESULT Push(BYTE value, const AM_SAMPLE2_PROPERTIES* properties = nullptr, LONGLONG mediaStart = -1) {
    IMediaSample* sample = nullptr;
    EXPECT_EQ(allocator->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    std::memset(data, value, 64);
    sample->SetActualDataLength(64);
    if (properties != nullptr) {
      IMediaSample2* extended = Query<IMediaSample2>(sample, IID_IMediaSample2);
      AM_SAMPLE2_PROPERTIES own{};
      extended->GetProperties(sizeof own, reinterpret_cast<BYTE*>(&own));
      AM_SAMPLE2_PROPERTIES set = *properties;
      set.lActual = 64;
      set.pbBuffer = own.pbBuffer;
      set.cbBuffer = own.cbBuffer;
      EXPECT_EQ(extended->SetProperties(sizeof set, reinterpret_cast<const BYTE*>(&set)), S_OK);
      extended->Release();
    }
    if (mediaStart >= 0) {
      LONGLONG stop = mediaStart + 1;
      sample->SetMediaTime(&mediaStart, &stop);
    }
    const HRESULT hr = input->Receive(sample);
    sample->Release();
    return hr;
  }

  Graph graph;
  SampleSource* source = nullptr;
  IBaseFilter* converter = nullptr;
  RecordingSink* board = nullptr;
  IPin* in = nullptr;
  IPin* out = nullptr;
  IMemInputPin* input = nullptr;
  IMemAllocator* allocator = nullptr;
};

TEST_F(DirectConversion, TowardAKernelStreamingFilterItCompletesTheGraphAndStopsThatFilter) {
  // The source delivers its one frame and ends its stream on its streaming thread.
  source->Open();
  ASSERT_EQ(graph.control->Run(), S_OK);
  IMediaEvent* events = Query<IMediaEvent>(graph.builder, IID_IMediaEvent);
  LONG code = 0;
  EXPECT_EQ(events->WaitForCompletion(20000, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  events->Release();
  // The completion comes first, then the board filter is stopped on the streaming thread.
  FILTER_STATE state = State_Running;
  for (int i = 0; i < 500 && state != State_Stopped; ++i) {
    EXPECT_EQ(board->GetState(0, &state), S_OK);
    if (state != State_Stopped) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(state, State_Stopped);
  EXPECT_EQ(board->Samples().size(), 1u);
}

TEST_F(DirectConversion, TheOutputSampleCarriesTheInputSamplesProperties) {
  ASSERT_EQ(graph.control->Run(), S_OK);
  AM_SAMPLE2_PROPERTIES properties{};
  properties.dwTypeSpecificFlags = 0x00020003;  // field 2 of an interleaved frame
  properties.dwSampleFlags = AM_SAMPLE_SPLICEPOINT | AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID;
  properties.tStart = 333666;
  properties.tStop = 500499;
  properties.dwStreamId = 7;
  ASSERT_EQ(Push(0x00, &properties, 42), S_OK);
  ASSERT_TRUE(board->WaitFor([](const auto& s) { return s.size() >= 1; }));
  EXPECT_EQ(board->Samples()[0], std::vector<BYTE>(64, 0x80));
  const SampleStamp stamp = board->Stamps()[0];
  EXPECT_EQ(stamp.typeSpecificFlags, 0x00020003u);
  EXPECT_EQ(stamp.streamId, 7u);
  EXPECT_EQ(stamp.start, 333666);
  EXPECT_EQ(stamp.stop, 500499);
  EXPECT_NE(stamp.sampleFlags & AM_SAMPLE_SPLICEPOINT, 0u);
  EXPECT_TRUE(stamp.mediaTime);
  EXPECT_EQ(stamp.mediaStart, 42);
  EXPECT_EQ(stamp.mediaStop, 43);
}

TEST_F(DirectConversion, AfterEndOfStreamTowardABoardFilterSamplesAreDroppedUntilStreamingStartsAgain) {
  ASSERT_EQ(graph.control->Run(), S_OK);
  ASSERT_EQ(Push(0x01), S_OK);
  ASSERT_TRUE(board->WaitFor([](const auto& s) { return s.size() >= 1; }));
  // The converter completes the graph and stops the board filter before it passes the end of stream on (which
  // the stopped filter refuses); the board filter is run again, with its allocator, to take samples.
  in->EndOfStream();
  ASSERT_EQ(board->Run(0), S_OK);
  IMemInputPin* boardInput = Query<IMemInputPin>(board->InputPin(), IID_IMemInputPin);
  IMemAllocator* boardAllocator = nullptr;
  ASSERT_EQ(boardInput->GetAllocator(&boardAllocator), S_OK);
  ASSERT_EQ(boardAllocator->Commit(), S_OK);
  boardAllocator->Release();
  boardInput->Release();
  EXPECT_EQ(Push(0x02), S_OK);
  EXPECT_EQ(Push(0x03), S_OK);
  EXPECT_EQ(board->Samples().size(), 1u);

  ASSERT_EQ(graph.control->Stop(), S_OK);
  ASSERT_EQ(graph.control->Run(), S_OK);
  ASSERT_EQ(Push(0x04), S_OK);
  ASSERT_TRUE(board->WaitFor([](const auto& s) { return s.size() >= 2; }));
  EXPECT_EQ(board->Samples()[1], std::vector<BYTE>(64, static_cast<BYTE>(0x04 - 128)));
}

}  // namespace
