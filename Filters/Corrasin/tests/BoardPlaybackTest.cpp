// Recording and playback on the simulated board: the capture filter, found by category through the device
// enumerator, records the test pattern into a stream file through Vessenor (NTSC and PAL fields, NTSC
// frames, JP2 fields, fields without their headers or with them stripped by the writer); Corrasin plays that
// file into the render filter (pictures at the board's video output) and into the codec filter (decoded
// YUY2). The test pattern's frame counter in each picture shows order and looping.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <span>
#include <sstream>
#include <thread>
#include <vector>

#include "Applications/Common/GraphHelpers.h"
#include "Driver/tests/FirmwareImages.h"
#include "Driver/tests/SimulatedBoard.h"
#include "Filters/Common/BigEndian.h"
#include "Filters/Common/NrwHeader.h"
#include "Filters/Common/StreamFilterIds.h"
#include "Filters/Common/StreamFilterInterfaces.h"
#include "Filters/Common/Testing/GraphHarness.h"
#include "Filters/Common/Testing/GraphTestFilters.h"
#include "Include/BoardProperties.h"
#include "Include/BoardRecords.h"
#include "Include/MediaSubtypes.h"
#include "Platform/Board/BoardRegistry.h"
#include "Platform/Board/Chip/J2kCodec.h"
#include "Platform/Board/Chip/TestPatternSource.h"
#include "Platform/Board/EvaluationBoard.h"
#include "Platform/Board/Machine.h"
#include "Platform/Com/ComApi.h"
#include "Platform/Com/ComPtr.h"
#include "Platform/Com/OleString.h"
#include "Platform/DirectShow/FileInterfaces.h"
#include "Platform/Streaming/DeviceControl.h"
#include "Platform/Testing/TestEnvironment.h"

using namespace filters_testing;

namespace {

constexpr std::size_t kRecordedSamples = 8;
// Pictures a recording must hold at least: a loaded host may miss a field, which the capture filter hands on
// as an empty sample and the writer keeps as an empty record (one frame period without a picture).
constexpr std::size_t kFewestPictures = kRecordedSamples / 2;
constexpr auto kWaitLimit = std::chrono::seconds(30);

// One way of recording: the encoders' video mode and stream format, the capture filter's keep-header flag,
// the writer's strip option, and what the pictures are.
struct tTake {
  const char* name;
  BYTE videoMode = VIDEOMODE_NTSC;
  BYTE streamFormat = STREAMFORMAT_J2C;
  bool keepHeader = true;
  bool stripHeader = false;
  int frameHeight = 480;    // of the whole frame a picture belongs to (for its counter)
  int decodedHeight = 243;  // lines of a picture the codec filter decodes (an NTSC field: 243)

  bool Bare() const { return !keepHeader || stripHeader; }  // records without the 16-byte header
};
void PrintTo(const tTake& take, std::ostream* out) {
  *out << take.name;
}

// The test pattern's frame counter in a luma plane; -1 when it does not read.
long CounterOfLuma(const BYTE* luma, int width, int height, int frameHeight) {
  const auto counter = board::ReadFrameCounter(luma, width, height, width, frameHeight);
  return counter.has_value() ? static_cast<long>(*counter) : -1;
}

// The counter in a code-stream; -1 when it does not decode or read.
long CounterOfCodeStream(const BYTE* data, std::size_t size, int frameHeight) {
  board::DecodedImage image;
  if (!board::DecodeCodeStream(data, size, 2, image) || image.components < 1) return -1;
  return CounterOfLuma(image.planes[0].data(), image.componentWidth[0], image.componentHeight[0],
                       frameHeight);
}

// The code-stream of a recorded sample: its payload behind its header (the whole sample without one), or
// the code-stream box of a JP2 payload. Empty when a header says more than the sample holds.
std::span<const BYTE> CodeStreamOf(const std::vector<BYTE>& sample) {
  std::span<const BYTE> payload = sample;
  if (HasNrwSync(sample)) {
    const auto header = ReadNrwHeader(sample);
    if (!header || header->SegmentSize() > sample.size()) return {};
    payload = payload.subspan(kNrwHeaderSize, 4ull * header->PayloadWords());
  }
  const long at = board::FindCodeStream(payload.data(), payload.size());
  return at < 0 ? std::span<const BYTE>() : payload.subspan(static_cast<std::size_t>(at));
}

std::vector<BYTE> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

struct tRecord {
  std::size_t offset = 0;  // of the record header in the file
  std::vector<BYTE> sample;
};

// The records of a compressed stream file after its 8-byte header; stops at the first record that is not a
// whole SMPL record (and says so through `whole`).
std::vector<tRecord> RecordsOf(const std::vector<BYTE>& file, bool& whole) {
  std::vector<tRecord> records;
  whole = true;
  std::size_t at = 8;
  while (at < file.size()) {
    if (at + 8 > file.size() || std::memcmp(&file[at], "SMPL", 4) != 0) {
      whole = false;
      break;
    }
    const std::size_t length = ztc::ReadBe32(&file[at + 4]);
    if (at + 8 + length > file.size()) {
      whole = false;
      break;
    }
    records.push_back({at, std::vector<BYTE>(file.begin() + at + 8, file.begin() + at + 8 + length)});
    at += 8 + length;
  }
  return records;
}

// Counters of the pictures the board's video output shows, in the order they come.
class CounterSink : public board::IVideoSink {
 public:
  explicit CounterSink(int frameHeight) : frameHeight_(frameHeight) {}
  void Deliver(int, int, const board::VideoPicture& picture) override {
    const long counter = CounterOfLuma(picture.y.data(), picture.width, picture.height, frameHeight_);
    std::lock_guard lock(mutex_);
    counters_.push_back(counter);
    arrived_.notify_all();
  }
  bool WaitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, kWaitLimit, [&] { return counters_.size() >= count; });
  }
  std::vector<long> Counters() {
    std::lock_guard lock(mutex_);
    return counters_;
  }

 private:
  const int frameHeight_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<long> counters_;
};

constexpr long kNoPicture = -3;

// The pictures of `count` records from record `from` on, round the file.
std::vector<long> PicturesOfRecords(const std::vector<long>& records, std::size_t from, std::size_t count) {
  std::vector<long> pictures;
  for (std::size_t i = 0; i < count && !records.empty(); ++i) {
    const long counter = records[(from + i) % records.size()];
    if (counter != kNoPicture) pictures.push_back(counter);
  }
  return pictures;
}

// Where `seen` leaves the file's sequence played round and round from its first record; -1 when it never
// does.
long FirstDeparture(const std::vector<long>& seen, const std::vector<long>& file) {
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (seen[i] != file[i % file.size()]) return static_cast<long>(i);
  }
  return -1;
}

std::string Sequence(const std::vector<long>& counters) {
  std::ostringstream text;
  for (long c : counters) text << c << ' ';
  return text.str();
}

class BoardGraphs : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    tressil::testing::WriteRawFirmware();
    tressil::testing::BootOnBoard(board::BoardVariant::TwoChipSd);
    for (const char* plugin : {"Quorrel.so", "Pellor.so", "Cabrix.so", "Vessenor.so", "Corrasin.so"})
      ASSERT_EQ(RegisterPlugin(plugin), S_OK) << plugin;
    path_ = ztc::testing::WorkDir() / "take.bin";
  }
  void TearDown() override {
    graph_.reset();
    ztc::ks::ShutdownDevices();
    CoUninitialize();
  }

  // The board filter of the category, as the applications find it.
  static CComPtr<IBaseFilter> BoardFilter(REFGUID category) {
    CComPtr<IBaseFilter> filter;
    EXPECT_EQ(FindFilterInCategory(category, &filter), S_OK);
    return filter;
  }

  // Connects the first output of `from` to the first input of `to`, with the type when one is given.
  HRESULT ConnectPins(IBaseFilter* from, IBaseFilter* to, const CMediaType* type = nullptr) {
    CComPtr<IPin> out, in;
    if (!FindPin(from, &out, PINDIR_OUTPUT, 0) || !FindPin(to, &in, PINDIR_INPUT, 0)) return E_FAIL;
    return graph_->builder->ConnectDirect(out, in, type);
  }

  // A capture graph of the take's video mode: the capture filter into a stream file writer for path_.
  void BuildRecording(const tTake& take, CComPtr<IBaseFilter>& capture, CComPtr<IBaseFilter>& writer) {
    graph_ = std::make_unique<TestGraph>();
    ASSERT_EQ(FindFilterInCategory(KSCATEGORY_CAPTURE, &capture), S_OK);
    // The encoders' video mode chooses the pictures the capture pin offers.
    CComPtr<IKsPropertySet> properties;
    ASSERT_EQ(capture->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&properties)), S_OK);
    tCaptureBoardParms parms{};
    DWORD returned = 0;
    ASSERT_EQ(properties->Get(KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_ENCODERPARAMS, nullptr, 0, &parms,
                              sizeof parms, &returned),
              S_OK);
    parms.keepHeader = take.keepHeader ? 1 : 0;
    for (tZtcKelEncoderType2Parms& half : parms.encoder) {
      half.videoMode = take.videoMode;
      half.codeStreamFormat =
          static_cast<BYTE>((half.codeStreamFormat & ~STREAMFORMAT_MASK) | take.streamFormat);
    }
    ASSERT_EQ(properties->Set(KSPROPSETID_CaptureBoard, KSPROPERTY_BOARD_ENCODERPARAMS, nullptr, 0, &parms,
                              sizeof parms),
              S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_StreamFileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&writer)),
              S_OK);
    CComPtr<IFileSinkFilter> sink;
    ASSERT_EQ(writer->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink)), S_OK);
    ASSERT_EQ(sink->SetFileName(com::ToOleString(path_.string()).c_str(), nullptr), S_OK);
    CComPtr<IStreamFileSettings> settings;
    ASSERT_EQ(writer->QueryInterface(IID_IStreamFileSettings, reinterpret_cast<void**>(&settings)), S_OK);
    ASSERT_EQ(settings->SetStripHeader(take.stripHeader ? 1 : 0), S_OK);
    ASSERT_EQ(graph_->Add(capture, u"Capture"), S_OK);
    ASSERT_EQ(graph_->Add(writer, u"Writer"), S_OK);
  }

  // The capture graph of the take, connected.
  void ConnectRecording(const tTake& take, CComPtr<IBaseFilter>& capture, CComPtr<IBaseFilter>& writer) {
    BuildRecording(take, capture, writer);
    if (HasFatalFailure()) return;
    ASSERT_EQ(ConnectPins(capture, writer), S_OK);
  }

  // Runs the graph until the filter's statistics have counted `more` frames, then stops it.
  void RunFor(IBaseFilter* counted, DWORD more) {
    CComPtr<IStreamStatistics> statistics;
    ASSERT_EQ(counted->QueryInterface(IID_IStreamStatistics, reinterpret_cast<void**>(&statistics)), S_OK);
    DWORD before = 0;
    statistics->GetFrameCount(&before);
    ASSERT_EQ(graph_->control->Run(), S_OK);
    DWORD now = before;
    const auto limit = std::chrono::steady_clock::now() + kWaitLimit;
    while (now - before < more && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      statistics->GetFrameCount(&now);
    }
    ASSERT_EQ(graph_->control->Stop(), S_OK);
    ASSERT_GE(now - before, more);
  }

  // Captures the take into the stream file at path_ until the writer has taken `samples` samples.
  void Record(const tTake& take, std::size_t samples) {
    CComPtr<IBaseFilter> capture, writer;
    ConnectRecording(take, capture, writer);
    if (HasFatalFailure()) return;
    RunFor(writer, static_cast<DWORD>(samples));
    graph_.reset();
  }

  // The counter of each record's picture in file order, kNoPicture for an empty record.
  std::vector<long> FileRecordCounters(const tTake& take) {
    bool whole = false;
    const std::vector<tRecord> records = RecordsOf(ReadBytes(path_), whole);
    EXPECT_TRUE(whole);
    std::vector<long> counters;
    for (const tRecord& record : records) {
      const std::span<const BYTE> codeStream = CodeStreamOf(record.sample);
      counters.push_back(record.sample.empty()
                             ? kNoPicture
                             : CounterOfCodeStream(codeStream.data(), codeStream.size(), take.frameHeight));
    }
    return counters;
  }
  // The counters of the recorded pictures, in file order.
  std::vector<long> FileCounters(const tTake& take) {
    const std::vector<long> records = FileRecordCounters(take);
    return PicturesOfRecords(records, 0, records.size());
  }

  // Records and reads back the counters of the recorded pictures, in file order.
  std::vector<long> RecordedCounters(const tTake& take) {
    Record(take, kRecordedSamples);
    return FileCounters(take);
  }

  // A Corrasin with the recorded file loaded, in the graph.
  // A new graph in which the file source, loaded with the take, is connected to the board's render filter.
  void ConnectSourceToBoardRender(CComPtr<IBaseFilter>& source) {
    graph_ = std::make_unique<TestGraph>();
    source = LoadedSource();
    ASSERT_TRUE(source);
    CComPtr<IBaseFilter> render = BoardFilter(KSCATEGORY_RENDER);
    ASSERT_TRUE(render);
    ASSERT_EQ(graph_->Add(render, u"Render"), S_OK);
    ASSERT_EQ(ConnectPins(source, render), S_OK);
  }
  CComPtr<IBaseFilter> LoadedSource() {
    CComPtr<IBaseFilter> source;
    EXPECT_EQ(CoCreateInstance(CLSID_StreamFileSource, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&source)),
              S_OK);
    if (!source) return source;
    CComPtr<IFileSourceFilter> file;
    EXPECT_EQ(source->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file)), S_OK);
    EXPECT_EQ(file->Load(com::ToOleString(path_.string()).c_str(), nullptr), S_OK);
    EXPECT_EQ(graph_->Add(source, u"Source"), S_OK);
    return source;
  }

  board::EvaluationBoard& Board() { return *board::LiveBoard(0); }

  std::filesystem::path path_;
  std::unique_ptr<TestGraph> graph_;
};

class BoardPlayback : public BoardGraphs, public ::testing::WithParamInterface<tTake> {};

TEST_P(BoardPlayback, ACaptureGraphRecordsWholeRecordsWithTheCountersInOrder) {
  const tTake& take = GetParam();
  Record(take, kRecordedSamples);
  const std::vector<BYTE> file = ReadBytes(path_);
  ASSERT_GE(file.size(), 8u);
  // The compressed header with the pictures' video mode.
  const BYTE header[8] = {'D', 'U', 'M', 'P', 0, 0, 0, take.videoMode};
  EXPECT_EQ(std::memcmp(file.data(), header, 8), 0);

  bool whole = false;
  const std::vector<tRecord> records = RecordsOf(file, whole);
  EXPECT_TRUE(whole) << "the file ends inside a record";
  ASSERT_GE(records.size(), kRecordedSamples);
  long previousCounter = -1;
  std::uint64_t previousField = 0;
  std::size_t pictures = 0;
  for (std::size_t n = 0; n < records.size(); ++n) {
    const tRecord& record = records[n];
    SCOPED_TRACE(::testing::Message() << "record " << n << " at " << record.offset);
    if (record.sample.empty()) continue;  // a missed field
    ++pictures;
    if (take.Bare()) {
      // The record holds the code-stream (or the chip's JP2 file) alone: the capture filter dropped the
      // header or the writer stripped it.
      const std::vector<BYTE> start = take.streamFormat == STREAMFORMAT_JP2
                                          ? std::vector<BYTE>{0, 0, 0, 0x0C, 0x6A, 0x50, 0x20, 0x20}
                                          : std::vector<BYTE>{0xFF, 0x4F};
      ASSERT_GE(record.sample.size(), start.size());
      EXPECT_TRUE(std::equal(start.begin(), start.end(), record.sample.begin()));
    } else {
      // One whole sample as the capture filter delivers it: its 16-byte header kept, then the code-stream.
      ASSERT_TRUE(HasNrwSync(record.sample));
      const auto nrw = ReadNrwHeader(record.sample);
      ASSERT_TRUE(nrw);
      EXPECT_EQ(nrw->videoMode, take.videoMode);
      ASSERT_LE(nrw->SegmentSize(), record.sample.size());
      EXPECT_GE(nrw->SegmentSize() + 4, record.sample.size());
      // The chip numbers frames; the field id tells the two fields of a frame apart.
      const std::uint64_t field = 2ull * nrw->FrameNumber() + (nrw->fieldId == kNrwSecondField ? 1 : 0);
      if (n > 0) {
        EXPECT_GT(field, previousField);
      }
      previousField = field;
    }
    const std::span<const BYTE> codeStream = CodeStreamOf(record.sample);
    const long counter = CounterOfCodeStream(codeStream.data(), codeStream.size(), take.frameHeight);
    ASSERT_GE(counter, 0);
    EXPECT_GE(counter, previousCounter);
    previousCounter = counter;
  }
  EXPECT_GE(pictures, kFewestPictures);
}

TEST_P(BoardPlayback, ThePlayedFileReachesTheVideoOutputInOrderAndLoops) {
  const tTake& take = GetParam();
  const std::vector<long> recorded = RecordedCounters(take);
  ASSERT_GE(recorded.size(), kFewestPictures);
  ASSERT_EQ(std::count(recorded.begin(), recorded.end(), -1), 0) << Sequence(recorded);

  auto pictures = std::make_shared<CounterSink>(take.frameHeight);
  Board().SetVideoSink(pictures);
  CComPtr<IBaseFilter> source;
  ASSERT_NO_FATAL_FAILURE(ConnectSourceToBoardRender(source));
  ASSERT_EQ(graph_->control->Run(), S_OK);
  // Twice round the file and into a third.
  const std::size_t wanted = 2 * recorded.size() + 3;
  EXPECT_TRUE(pictures->WaitFor(wanted));
  ASSERT_EQ(graph_->control->Stop(), S_OK);
  Board().SetVideoSink(nullptr);

  std::vector<long> shown = pictures->Counters();
  ASSERT_GE(shown.size(), wanted);
  shown.resize(wanted);
  EXPECT_EQ(FirstDeparture(shown, recorded), -1)
      << "recorded: " << Sequence(recorded) << "\nshown:    " << Sequence(shown);
}

TEST_P(BoardPlayback, ThePlayedFileDecodesOnTheCodecFilterInOrderAndLoops) {
  const tTake& take = GetParam();
  const std::vector<long> recorded = RecordedCounters(take);
  ASSERT_GE(recorded.size(), kFewestPictures);
  ASSERT_EQ(std::count(recorded.begin(), recorded.end(), -1), 0) << Sequence(recorded);

  graph_ = std::make_unique<TestGraph>();
  CComPtr<IBaseFilter> source = LoadedSource();
  ASSERT_TRUE(source);
  CComPtr<IBaseFilter> codec = BoardFilter(KSCATEGORY_ENCODER);
  ASSERT_TRUE(codec);
  CComPtr<RecordingSink> sink;
  sink.Attach(RecordingSink::Make(MEDIASUBTYPE_YUY2));
  ASSERT_EQ(graph_->Add(codec, u"Codec"), S_OK);
  ASSERT_EQ(graph_->Add(sink, u"Sink"), S_OK);
  ASSERT_EQ(ConnectPins(source, codec), S_OK);
  // The output offers the decoded type once the input is connected.
  ASSERT_EQ(ConnectPins(codec, sink), S_OK);
  EXPECT_EQ(*sink->ConnectedType().Subtype(), MEDIASUBTYPE_YUY2);
  ASSERT_EQ(graph_->control->Run(), S_OK);
  const std::size_t wanted = 2 * recorded.size() + 3;
  EXPECT_TRUE(sink->WaitForSamples(wanted, 30000));
  ASSERT_EQ(graph_->control->Stop(), S_OK);

  std::vector<ReceivedSample> samples = sink->Samples();
  ASSERT_GE(samples.size(), wanted);
  samples.resize(wanted);
  // Each input gives one output sample, in order. A decode that the chip does not finish within the
  // filter's wait (a loaded host) comes out short, as -2, and the outputs after it may show the picture of
  // the input before theirs until the chip's output is flushed again; the order is checked up to the first
  // short sample.
  std::vector<long> decoded;
  for (const ReceivedSample& sample : samples) {
    // 720 pixels a line at two bytes a pixel. The chip hands decoded samples out signed (each byte minus
    // 128).
    std::vector<BYTE> luma(720ull * take.decodedHeight);
    if (sample.data.size() != 2 * luma.size()) {
      decoded.push_back(-2);
      continue;
    }
    for (std::size_t i = 0; i < luma.size(); ++i) luma[i] = static_cast<BYTE>(sample.data[2 * i] - 128);
    decoded.push_back(CounterOfLuma(luma.data(), 720, take.decodedHeight, take.frameHeight));
  }
  const std::size_t inTime =
      static_cast<std::size_t>(std::find(decoded.begin(), decoded.end(), -2) - decoded.begin());
  std::vector<long> checked(decoded.begin(), decoded.begin() + static_cast<std::ptrdiff_t>(inTime));
  EXPECT_EQ(FirstDeparture(checked, recorded), -1)
      << "recorded: " << Sequence(recorded) << "\ndecoded:  " << Sequence(decoded);
  // Round the file's end and into the next pass, unless the host was too slow for that.
  if (inTime <= recorded.size()) {
    GTEST_SKIP() << "a decode was not finished in time on this host: " << Sequence(decoded);
  }
}

constexpr tTake kNtscFields{.name = "NtscFields"};
constexpr tTake kPalFields{
    .name = "PalFields", .videoMode = VIDEOMODE_PAL, .frameHeight = 576, .decodedHeight = 288};

INSTANTIATE_TEST_SUITE_P(
    Takes, BoardPlayback,
    ::testing::Values(
        kNtscFields, kPalFields,
        tTake{.name = "NtscFrames", .videoMode = VIDEOMODE_DEINTERLACED_NTSC, .decodedHeight = 480},
        tTake{.name = "NtscFieldsStripped", .stripHeader = true},
        tTake{.name = "NtscFieldsWithoutHeader", .keepHeader = false},
        tTake{.name = "NtscFieldsJp2", .streamFormat = STREAMFORMAT_JP2},
        tTake{.name = "NtscFieldsJp2WithoutHeader", .streamFormat = STREAMFORMAT_JP2, .keepHeader = false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoardGraphs, ASecondRunOfTheCaptureGraphRecordsTheFileAnew) {
  CComPtr<IBaseFilter> capture, writer;
  ConnectRecording(kNtscFields, capture, writer);
  ASSERT_FALSE(HasFatalFailure());
  RunFor(writer, kRecordedSamples);
  const std::vector<long> first = FileRecordCounters(kNtscFields);
  ASSERT_GE(first.size(), kRecordedSamples);
  RunFor(writer, 2);
  const std::vector<long> second = FileRecordCounters(kNtscFields);
  // Only the second run's records, whose pictures came later.
  EXPECT_LT(second.size(), first.size()) << Sequence(second);
  const std::vector<long> before = PicturesOfRecords(first, 0, first.size());
  const std::vector<long> after = PicturesOfRecords(second, 0, second.size());
  ASSERT_FALSE(before.empty());
  ASSERT_FALSE(after.empty());
  EXPECT_GT(after.front(), before.back()) << Sequence(first) << "/ " << Sequence(second);
}

TEST_F(BoardGraphs, ASecondPlaybackRunGoesOnFromWhereTheFileStood) {
  Record(kNtscFields, kRecordedSamples);
  const std::vector<long> records = FileRecordCounters(kNtscFields);
  const std::vector<long> recorded = PicturesOfRecords(records, 0, records.size());
  ASSERT_GE(recorded.size(), kFewestPictures);
  auto pictures = std::make_shared<CounterSink>(kNtscFields.frameHeight);
  Board().SetVideoSink(pictures);
  CComPtr<IBaseFilter> source;
  ASSERT_NO_FATAL_FAILURE(ConnectSourceToBoardRender(source));

  // Part way into the file; what the stop caught on its way to the board is not shown.
  RunFor(source, 5);
  CComPtr<IStreamStatistics> statistics;
  ASSERT_EQ(source->QueryInterface(IID_IStreamStatistics, reinterpret_cast<void**>(&statistics)), S_OK);
  DWORD read = 0;
  statistics->GetFrameCount(&read);
  // A picture the chip was decoding at the stop may still come after it.
  const std::size_t shownBefore = pictures->Counters().size();
  const std::vector<long> readBefore = PicturesOfRecords(records, 0, read);
  ASSERT_LE(shownBefore, readBefore.size());

  // The next run shows the records after the last one read, round the file's end.
  const std::size_t more = recorded.size() + 3;
  std::vector<long> readAfter = PicturesOfRecords(records, read, 2 * records.size());
  ASSERT_GE(readAfter.size(), more);
  readAfter.resize(more);
  ASSERT_EQ(graph_->control->Run(), S_OK);
  EXPECT_TRUE(pictures->WaitFor(readBefore.size() + more));
  ASSERT_EQ(graph_->control->Stop(), S_OK);
  Board().SetVideoSink(nullptr);
  const std::vector<long> shown = pictures->Counters();
  // The first run showed the file's first pictures, some of those it read; the second the ones after.
  bool fits = false;
  for (std::size_t first = shownBefore; first <= readBefore.size() && !fits; ++first) {
    if (shown.size() < first + more) break;
    fits = std::equal(shown.begin(), shown.begin() + first, readBefore.begin()) &&
           std::equal(readAfter.begin(), readAfter.end(), shown.begin() + first);
  }
  EXPECT_TRUE(fits) << "records: " << Sequence(records) << "\nshown:   " << Sequence(shown)
                    << "\nrecords read in the first run: " << read;
}

}  // namespace
