// The stream file source as an application uses it: created by class id, loaded, connected to a sink in a
// graph and run.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "Filters/Common/NrwHeader.h"
#include "Filters/Common/StreamFilterIds.h"
#include "Filters/Common/StreamFilterInterfaces.h"
#include "Filters/Common/Testing/CodeStreams.h"
#include "Filters/Common/Testing/GraphHarness.h"
#include "Filters/Common/Testing/GraphTestFilters.h"
#include "Filters/Common/Testing/Segments.h"
#include "Filters/Corrasin/tests/MxfTestFile.h"
#include "Filters/Corrasin/tests/StreamFileBuilder.h"
#include "Include/MediaSubtypes.h"
#include "Platform/Com/OleString.h"
#include "Platform/DirectShow/MediaType.h"
#include "Platform/Formats/VideoFormats.h"
#include "Platform/Ui/MessageBox.h"
#include "Platform/Ui/MessageBoxScript.h"
#include "Platform/Ui/Testing/UiTestApplication.h"

using corrasin_testing::StreamFileBuilder;
using namespace filters_testing;

namespace {

// Writes the bytes under the test work directory and returns the full path. The stream is a
// temporary, so it is flushed and closed at the end of that statement, before the filter opens the
// path. A second call with the same name replaces the file.
std::string WriteFile(const std::string& name, const std::vector<BYTE>& bytes) {
  const auto path = ztc::testing::WorkDir() / name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return path.string();
}

// Holds one source filter through three interface pointers, each with a reference of its own that
// TearDown gives back. The graph and the message box script are plain members, so they are built
// before SetUp runs and destroyed after TearDown, when the fixture's own references are already
// gone.
class CorrasinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ztc::ui::testing::UiApplication();
    ztc::ui::InstallMessageBoxPresenter();
    ASSERT_EQ(RegisterPlugin("Corrasin.so"), S_OK);
    source = Create<IBaseFilter>(CLSID_StreamFileSource, IID_IBaseFilter);
    ASSERT_NE(source, nullptr);
    // Reached only with a source: on a null pointer the ASSERT above leaves SetUp, and the test
    // body is then skipped.
    file = Query<IFileSourceFilter>(source, IID_IFileSourceFilter);
    control = Query<IStreamSourceControl>(source, IID_IStreamSourceControl);
  }
  void TearDown() override {
    // TearDown also runs after a SetUp that stopped early, and the sink exists only in tests that
    // call Play, so each pointer is checked before its release.
    if (sink) sink->Release();
    if (control) control->Release();
    if (file) file->Release();
    if (source) source->Release();
  }
  // No media type is passed along, so the type the tests read back later has to be worked out by
  // the filter.
  HRESULT Load(const std::string& path) { return file->Load(com::ToOleString(path).c_str(), nullptr); }
  // Loads, connects to a recording sink and runs until `count` samples arrived; then stops.
  std::vector<ReceivedSample> Play(const std::string& path, std::size_t count, bool boardSink = false) {
    // The checks are EXPECT because ASSERT cannot be used in a function that returns a value, so
    // the remaining steps still run after a failure. Call this once per test: a second call would
    // overwrite the sink pointer and lose the reference that TearDown releases.
    EXPECT_EQ(Load(path), S_OK);
    sink = RecordingSink::Make();
    // Has to be set before Connect, since the frame format is handed over while the pins connect.
    sink->serveProperties = boardSink;
    EXPECT_EQ(graph.Add(source, u"Source"), S_OK);
    EXPECT_EQ(graph.Add(sink, u"Sink"), S_OK);
    EXPECT_EQ(graph.Connect(source, sink), S_OK);
    EXPECT_EQ(graph.control->Run(), S_OK);
    EXPECT_TRUE(sink->WaitForSamples(count));
    // The count is a minimum. Samples can still arrive between the wait and Stop, so the callers
    // check for at least that many and then loop over what was received.
    EXPECT_EQ(graph.control->Stop(), S_OK);
    return sink->Samples();
  }

  TestGraph graph;
  IBaseFilter* source = nullptr;
  IFileSourceFilter* file = nullptr;
  IStreamSourceControl* control = nullptr;
  RecordingSink* sink = nullptr;
  ztc::ui::MessageBoxScript boxes;
};

}  // namespace

// Three code-streams that differ by their seed make the order visible, and eight samples take the
// source past the end of the file twice: samples 3 and 6 are the first record again.
TEST_F(CorrasinTest, PlaysAStreamFileOfCodeStreamsInOrderAndLoops) {
  std::vector<std::vector<BYTE>> samples;
  StreamFileBuilder builder = StreamFileBuilder::Compressed(0);
  for (DWORD i = 0; i < 3; ++i) {
    samples.push_back(WithNrwHeader(EncodeCodeStream(32, 24, 1, static_cast<int>(i)), i, 0));
    builder.Record(samples.back());
  }
  const auto received = Play(WriteFile("three.bin", builder.Build()), 8);
  ASSERT_GE(received.size(), 8u);
  for (std::size_t i = 0; i < received.size(); ++i) {
    EXPECT_EQ(received[i].data, samples[i % 3]) << i;
    // Reference time counts units of 100 ns, so 166833 is about 16.68 ms. Sample 3, the first one
    // after a wrap, starts at 500499 and not at 0 again.
    EXPECT_EQ(received[i].start, static_cast<REFERENCE_TIME>(i) * 166833) << i;  // rising across the wrap
    EXPECT_EQ(received[i].stop, received[i].start + 166833);
    EXPECT_FALSE(received[i].discontinuity);
    EXPECT_FALSE(received[i].syncPoint);
  }
  // Sample 4 is record 1 on its second pass (4 % 3 = 1). The decoder gets only the bytes behind
  // the 16-byte NRW Header.
  const auto decoded = DecodeCodeStream(received[4].data.data() + 16, received[4].data.size() - 16);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 32);

  const CMediaType type = sink->ConnectedType();
  EXPECT_EQ(*type.Subtype(), MEDIASUBTYPE_J2kCompressed);
  EXPECT_EQ(type.GetSampleSize(), 614400u);
  // Both start at a value that is not expected back, so an out parameter left untouched cannot
  // pass for mode 0 or kind 0.
  int mode = -1, kind = -1;
  control->GetVideoMode(&mode);
  control->GetFileKind(&kind);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(kind, 0);
  IStreamStatistics* statistics = Query<IStreamStatistics>(source, IID_IStreamStatistics);
  DWORD frames = 0;
  statistics->GetFrameCount(&frames);
  // A lower bound, because the source may have counted a frame that the sink had not recorded when
  // the graph stopped.
  EXPECT_GE(frames, received.size());
  statistics->Release();
  EXPECT_TRUE(boxes.Calls().empty());
}

// The time scale multiplies every time stamp: start = scale x frame count x frame time, stop one scaled
// frame time later.
TEST_F(CorrasinTest, TimeScaleMultipliesTheTimeStamps) {
  // The scale is set before the file is loaded and the graph runs, so the very first sample
  // already has a scaled stop time.
  SetTimeScaleFromDefault(control, 3);
  StreamFileBuilder builder = StreamFileBuilder::Compressed(0);
  builder.Record(WithNrwHeader(EncodeCodeStream(32, 24, 1, 0), 0, 0));
  const auto received = Play(WriteFile("scaled.bin", builder.Build()), 4);
  ASSERT_GE(received.size(), 4u);
  for (std::size_t i = 0; i < received.size(); ++i) {
    // Sample 2 starts at 3 x 2 x 166833 = 1000998 and stops at 1501497, which is where sample 3
    // starts, so scaling leaves no gap between samples.
    EXPECT_EQ(received[i].start, static_cast<REFERENCE_TIME>(3 * i) * 166833) << i;
    EXPECT_EQ(received[i].stop, received[i].start + 3 * 166833) << i;
  }
}

TEST_F(CorrasinTest, EmptyRecordsDelayTimeStampsAndAFileOfOnlyEmptyRecordsPlaysPacedEmptySamples) {
  // Video mode 8 gives a frame time of 333666, twice that of mode 0.
  const auto a = WithNrwHeader(EncodeCodeStream(16, 16, 1, 1), 0, 8);
  const auto withGap = StreamFileBuilder::Compressed(8).Record(a).Record({}).Record(a).Build();
  const auto received = Play(WriteFile("gap.bin", withGap), 3);
  ASSERT_GE(received.size(), 3u);
  EXPECT_EQ(received[0].start, 0);
  EXPECT_EQ(received[1].start, 2 * 333666);  // the empty record took one frame period
  // Wrapping takes no period of its own. The records use periods 0, 1 (empty) and 2, so the first
  // record comes round again in period 3, at 1000998.
  EXPECT_EQ(received[2].start, 3 * 333666);
}

// With no data to find, the source must neither search the file forever nor flood the sink: it
// hands on an empty sample after looking through the records and keeps to the frame rate.
TEST_F(CorrasinTest, FileOfOnlyEmptyRecordsDeliversEmptySamplesAtTheFrameRate) {
  const auto empty = StreamFileBuilder::Compressed(0).Record({}).Record({}).Build();
  const auto received = Play(WriteFile("empty.bin", empty), 4);
  ASSERT_GE(received.size(), 4u);
  for (std::size_t i = 1; i < received.size(); ++i) {
    EXPECT_TRUE(received[i].data.empty());
    // Only a rise is required, not a fixed step, because one empty sample can stand for several
    // empty records and so for several frame periods.
    EXPECT_GT(received[i].start, received[i - 1].start);
  }
  // Paced, not spinning: the deliveries span about a frame period each (counter at 10 MHz, 60 per second).
  // A late delivery lets the next one catch up, so only the whole span is held to the rate.
  const auto span = received.back().arrival - received.front().arrival;
  // Half the nominal span is enough, which leaves room for a late first delivery. With four
  // samples the bound is 3 x 166666 / 2 = 249999 ticks, about 25 ms.
  EXPECT_GE(span, static_cast<long long>(received.size() - 1) * (10'000'000 / 60) / 2);
}

TEST_F(CorrasinTest, TimeStampsStartFromZeroAtEveryRunAfterAStop) {
  StreamFileBuilder builder = StreamFileBuilder::Compressed(0);
  for (int i = 0; i < 4; ++i) builder.Record(WithNrwHeader(EncodeCodeStream(16, 16, 1, i), i, 0));
  const auto first = Play(WriteFile("run.bin", builder.Build()), 3);
  // The sink keeps its samples across runs, so the number held after the first Stop is also the
  // index of the first sample of the second run.
  const std::size_t before = first.size();
  ASSERT_EQ(graph.control->Run(), S_OK);
  ASSERT_TRUE(sink->WaitForSamples(before + 2));
  ASSERT_EQ(graph.control->Stop(), S_OK);
  const auto all = sink->Samples();
  EXPECT_EQ(all[before].start, 0);
  EXPECT_EQ(all[before + 1].start, 166833);
}

// One picture of the file becomes one sample made of two segments, chroma first and luma behind
// it, each with its own NRW Header and the same code-stream.
TEST_F(CorrasinTest, PlaysTheMxfFileWrittenByFfmpegAsTwoSegmentSamples) {
  const auto fixture = ztc::testing::CopyFixture("Filters/Corrasin/tests/data/testsrc_64x48_j2k.mxf");
  const auto received = Play(fixture.string(), 5);
  ASSERT_GE(received.size(), 5u);
  int mode = -1, kind = -1;
  control->GetVideoMode(&mode);
  control->GetFileKind(&kind);
  EXPECT_EQ(mode, 6);
  EXPECT_EQ(kind, 1);
  for (std::size_t i = 0; i < received.size(); ++i) {
    const auto& data = received[i].data;
    const auto chroma = ReadNrwHeader(data);
    ASSERT_TRUE(chroma);
    EXPECT_EQ(chroma->FrameNumber(), i);
    EXPECT_EQ(chroma->videoMode, 6);
    // The size of the first segment is also the offset of the second header, so the two
    // code-streams begin at 16 and at second + 16.
    const std::size_t second = chroma->SegmentSize();
    const auto luma = ReadNrwHeader(std::span<const BYTE>(data).subspan(second));
    ASSERT_TRUE(luma);
    EXPECT_EQ(luma->videoMode, 5);
    for (std::size_t at : {std::size_t{16}, second + 16}) {
      // The payload is counted in words of 4 bytes. The chroma count serves for both segments
      // because they carry the same code-stream.
      const auto decoded = DecodeCodeStream(data.data() + at, 4 * chroma->PayloadWords());
      ASSERT_TRUE(decoded) << i;
      EXPECT_EQ(decoded->width, 64);
      EXPECT_EQ(decoded->height, 48);
    }
    // The file holds three pictures, so sample 3 repeats picture 0. The comparison starts behind
    // the header, because the frame number in it counts on and differs between the two samples.
    if (i >= 3) {
      EXPECT_EQ(std::vector<BYTE>(data.begin() + 16, data.begin() + second),
                std::vector<BYTE>(received[i - 3].data.begin() + 16, received[i - 3].data.begin() + second));
    }
  }
}

TEST_F(CorrasinTest, PlaysARawFileAsRawFramesWithTrailers) {
  // 8 x 8 pixels at 2 bytes each make a frame of 128 bytes.
  const auto frame = corrasin_testing::Pattern(64 * 2, 3);
  const auto raw =
      StreamFileBuilder::Raw().RawRecord(frame, 8, 8, 0x0014).RawRecord(frame, 8, 8, 0x0014).Build();
  // The last argument makes the sink serve properties, so that it can take the frame format as a
  // board filter would.
  const auto received = Play(WriteFile("raw.bin", raw), 3, true);
  ASSERT_GE(received.size(), 3u);
  EXPECT_EQ(*sink->ConnectedType().Subtype(), MEDIASUBTYPE_RawFrames);
  // The connection handed the scanned raw frame format to the (board) filter downstream.
  ASSERT_EQ(sink->properties.sets.size(), 1u);
  EXPECT_EQ(sink->properties.sets[0].width, 8);
  EXPECT_EQ(sink->properties.sets[0].height, 8);
  EXPECT_EQ(sink->properties.sets[0].packing, 0x0014);
  EXPECT_EQ(sink->properties.sets[0].fourth, 0x30);
  EXPECT_EQ(sink->properties.instanceLengthOfLastSet, 0);
  for (const auto& s : received) {
    // Six trailer bytes follow the frame. Byte 4 of the trailer, at offset 132 here, is the high
    // byte of the packing field, and 0x80 there marks a format equal to the one already handed
    // over.
    ASSERT_EQ(s.data.size(), frame.size() + 6);
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), s.data.begin()));
    EXPECT_EQ(s.data[frame.size() + 4], 0x80);  // unchanged since the index scan
    // Raw frames are marked as sync points, while the compressed samples of the first test are
    // not.
    EXPECT_TRUE(s.syncPoint);
  }
  IRawFrameInfo* info = nullptr;
  IPin* pin = FirstPin(source);
  // The frame format is asked from the output pin, not from the filter.
  ASSERT_EQ(pin->QueryInterface(IID_IRawFrameInfo, reinterpret_cast<void**>(&info)), S_OK);
  tRawFrameFormat format{};
  info->GetFrameFormat(&format);
  EXPECT_EQ(format.width, 8);
  EXPECT_EQ(format.fourth, 0x30);
  info->Release();
  pin->Release();
}

// Video mode 4 has no fixed picture size, so width, height and component count must come out of
// the code-stream, whether or not a header stands in front of it.
TEST_F(CorrasinTest, CustomSizeCodeStreamsTakeTheirSizeFromTheSizMarkerAndConnectAsCompressed) {
  const auto codeStream = EncodeCodeStream(64, 48, 3, 5);
  for (bool withHeader : {true, false}) {
    SCOPED_TRACE(withHeader ? "behind an NRW Header"
                            : "bare, as the writer records header-less code-streams");
    const auto sample = withHeader ? WithNrwHeader(codeStream, 0, 4) : codeStream;
    const auto path = WriteFile(withHeader ? "custom.bin" : "bare.bin",
                                StreamFileBuilder::Compressed(4).Record(sample).Record(sample).Build());
    // The same source loads one file after the other, so the second round also shows that a new
    // load replaces the name and type of the first.
    ASSERT_EQ(Load(path), S_OK);
    AM_MEDIA_TYPE type{};
    LPOLESTR name = nullptr;
    ASSERT_EQ(file->GetCurFile(&name, &type), S_OK);
    EXPECT_EQ(com::ToUtf8(name), path);
    // The caller owns the returned name and the format block of the media type, so both are freed
    // here in each round.
    CoTaskMemFree(name);
    EXPECT_EQ(type.subtype, MEDIASUBTYPE_J2kCompressed);
    // Must stop the test on failure: the copy below reads a whole VIDEOINFOHEADER2 from the format
    // block.
    ASSERT_GE(type.cbFormat, sizeof(VIDEOINFOHEADER2));
    VIDEOINFOHEADER2 header;
    std::memcpy(&header, type.pbFormat, sizeof header);
    EXPECT_EQ(header.bmiHeader.biWidth, 64);
    EXPECT_EQ(header.bmiHeader.biHeight, 48);
    EXPECT_EQ(header.bmiHeader.biPlanes, 3);
    FreeMediaType(type);
  }
  // The custom-size compressed file connects with its own (compressed) type and plays.
  const auto received =
      Play(WriteFile("custom2.bin", StreamFileBuilder::Compressed(4).Record(codeStream).Build()), 2);
  ASSERT_GE(received.size(), 2u);
  // The bare code-stream arrives byte for byte; no header is put in front of it.
  EXPECT_EQ(received[0].data, codeStream);
  EXPECT_EQ(*sink->ConnectedType().Subtype(), MEDIASUBTYPE_J2kCompressed);
  IPin* pin = FirstPin(source);
  IRawFrameInfo* info = nullptr;
  ASSERT_EQ(pin->QueryInterface(IID_IRawFrameInfo, reinterpret_cast<void**>(&info)), S_OK);
  tRawFrameFormat format{};
  info->GetFrameFormat(&format);
  EXPECT_EQ(format.width, 64);
  EXPECT_EQ(format.packing, 0x0015);  // three 8-bit components
  EXPECT_EQ(format.fourth, 0x30);
  info->Release();
  pin->Release();
}

TEST_F(CorrasinTest, BadFilesFailLoadWithTheFiltersMessageBox) {
  const auto good = WithNrwHeader(EncodeCodeStream(16, 16, 1, 1), 0, 0);
  // The record announces 100 bytes but the file ends after 99 of them.
  auto cutRaw = StreamFileBuilder::Raw().RawRecord(corrasin_testing::Pattern(100, 1), 10, 10, 0x0014).Build();
  cutRaw.resize(cutRaw.size() - 1);
  struct Case {
    const char* what;
    std::string path;
    std::u16string message;  // empty: no box
  };
  const std::u16string pick = u" Please pick a valid file or you will not be able to render the output pin.";
  // Partition pack (28 bytes), then pictures; the second picture is cut, or the first has an indefinite
  // length.
  const auto codeStream = EncodeCodeStream(16, 16, 1, 1);
  auto cutMxf = corrasin_testing::MxfBuilder()
                    .Triplet(corrasin_testing::kPartitionKey, std::vector<BYTE>(8, 1))
                    .Picture(codeStream)
                    .Picture(codeStream)
                    .Build();
  cutMxf.resize(cutMxf.size() - 1);
  // A triplet is a 16-byte key, a 4-byte length and the value. The partition pack takes 16 + 4 + 8
  // = 28 bytes and the first picture 20 plus its code-stream, and their sum is where the second
  // picture starts. The message gives that start, not the place where the data ends.
  const std::u16string secondPicture = com::ToOleString(std::to_string(28 + 20 + codeStream.size()));
  auto badBer = corrasin_testing::MxfBuilder()
                    .Triplet(corrasin_testing::kPartitionKey, std::vector<BYTE>(8, 1))
                    .Build();
  badBer.insert(badBer.end(), kMxfPictureElementKey.begin(), kMxfPictureElementKey.end());
  // 0x80 in the length position is the BER indefinite form, which gives no size to skip or read
  // by. The key before it starts at offset 28, the offset named in the message.
  badBer.insert(badBer.end(), {0x80, 0xFF, 0x4F, 0xFF, 0xD9});
  const std::u16string open =
      u"Could not open binary source file. Please pick a valid file or you will not be able to "
      u"render the output pin.";
  const std::u16string wrong =
      u"Binary file is the wrong format. Please pick a valid file or you will not be able to "
      u"render the output pin.";
  // A path that cannot be opened and a stream file that cannot be read have one fixed text each,
  // while the MXF texts name the cause and, where one triplet is at fault, its offset.
  const Case cases[] = {
      {"missing file", (ztc::testing::WorkDir() / "none.bin").string(), open},
      {"header only", WriteFile("header.bin", StreamFileBuilder::Compressed(0).Build()), wrong},
      {"no S at offset 8",
       WriteFile("tag.bin", StreamFileBuilder::Compressed(0).Bytes({'X', 0, 0, 0, 0, 0, 0, 0}).Build()),
       wrong},
      {"shorter than 8 bytes", WriteFile("short.bin", {'D', 'U', 'M', 'P', 0}), wrong},
      {"raw record past the end", WriteFile("cut.bin", cutRaw), wrong},
      {"name longer than 129 characters", std::string(130, 'n'), open},
      {"MXF without a picture element",
       WriteFile("nopic.mxf", {0x06, 0x0E, 0x2B, 0x34, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0x83, 0, 0, 0}),
       u"The MXF file holds no JPEG2000 picture element." + pick},
      {"MXF cut inside its second picture element", WriteFile("cut.mxf", cutMxf),
       u"The MXF file is cut short: the item at offset " + secondPicture +
           u" runs past the end of the file." + pick},
      {"MXF with an indefinite length", WriteFile("ber.mxf", badBer),
       u"The MXF file has a length field that cannot be read at offset 28." + pick},
  };
  for (const Case& c : cases) {
    // All cases share one script, so the boxes of the case before are dropped first.
    boxes.Clear();
    EXPECT_TRUE(FAILED(Load(c.path))) << c.what;
    const auto calls = boxes.Calls();
    if (c.message.empty()) {
      EXPECT_TRUE(calls.empty()) << c.what;
      continue;
    }
    // One failed load shows one box, even though several checks could reject the same file.
    ASSERT_EQ(calls.size(), 1u) << c.what;
    EXPECT_EQ(calls[0].caption, QString("Corrasin filter error")) << c.what;
    EXPECT_EQ(calls[0].text, QString::fromStdU16String(c.message)) << c.what;
  }
  (void)good;
}

TEST_F(CorrasinTest, AFileOfAnyOtherKindPlaysEmptySamplesWithoutEndAndKeepsTheVideoMode) {
  // A PAL stream file first: the other file keeps its video mode.
  ASSERT_EQ(Load(WriteFile("pal.bin", StreamFileBuilder::Compressed(1)
                                          .Record(WithNrwHeader(EncodeCodeStream(16, 16, 1, 1), 0, 1))
                                          .Build())),
            S_OK);
  // This load follows the PAL one on the same source. Text that is neither a stream file nor MXF
  // is accepted as kind 2, without a box, and has no data to deliver.
  const auto samples =
      Play(WriteFile("other.txt", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}), 12);
  int kind = -1, mode = -1;
  control->GetFileKind(&kind);
  control->GetVideoMode(&mode);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(mode, 1);
  EXPECT_TRUE(boxes.Calls().empty());
  ASSERT_GE(samples.size(), 12u);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    EXPECT_TRUE(samples[i].data.empty()) << i;
    EXPECT_FALSE(samples[i].discontinuity) << i;
    EXPECT_EQ(samples[i].start, static_cast<REFERENCE_TIME>(i) * 166833) << i;
  }
}
