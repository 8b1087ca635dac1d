// The stream file writer as an application uses it: created by class id, given a file name, fed by a source
// in a graph; its files played back by the stream file source.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "Filters/Common/NrwHeader.h"
#include "Filters/Common/StreamFile.h"
#include "Filters/Common/StreamFilterIds.h"
#include "Filters/Common/StreamFilterInterfaces.h"
#include "Filters/Common/StreamSettingsPageLogic.h"
#include "Filters/Common/Testing/CodeStreams.h"
#include "Filters/Common/Testing/GraphHarness.h"
#include "Filters/Common/Testing/GraphTestFilters.h"
#include "Filters/Common/Testing/Segments.h"
#include "Filters/Vessenor/StreamFileSink.h"
#include "Include/MediaSubtypes.h"
#include "Platform/Com/OleString.h"
#include "Platform/Files/FileApi.h"
#include "Platform/Formats/VideoFormats.h"
#include "Platform/Ui/DialogControls.h"
#include "Platform/Ui/MessageBox.h"
#include "Platform/Ui/MessageBoxScript.h"
#include "Platform/Ui/Testing/UiTestApplication.h"
#include "Tools/PropertyPageHost/PropertyPageFrame.h"

using namespace filters_testing;

namespace {

// AvgTimePerFrame counts units of 100 ns, so 166833 is about 59.94 pictures a second. The picture
// size reaches the file header only when the samples carry no NRW Header of their own.
CMediaType CompressedType(LONG width, LONG height) {
  CMediaType type(&MEDIATYPE_Video);
  type.SetSubtype(&MEDIASUBTYPE_J2kCompressed);
  type.SetFormatType(&FORMAT_VideoInfo2);
  VIDEOINFOHEADER2 header{};
  header.bmiHeader.biWidth = width;
  header.bmiHeader.biHeight = height;
  header.AvgTimePerFrame = 166833;
  type.SetFormat(reinterpret_cast<const BYTE*>(&header), sizeof header);
  return type;
}

std::vector<BYTE> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reading stops at the first status other than Record, so a damaged or cut-off record shows up as
// a missing entry and not as an error. The file must hold at least headerLength bytes, because
// subspan does not check.
std::vector<std::vector<BYTE>> Records(const std::vector<BYTE>& file, std::size_t headerLength) {
  std::vector<std::vector<BYTE>> records;
  StreamRecordReader reader(std::span<const BYTE>(file).subspan(headerLength), false);
  tStreamRecord record;
  while (reader.Next(record) == eRecordStatus::Record)
    records.emplace_back(record.data.begin(), record.data.end());
  return records;
}

// Runs the user-interface thread's events for a while (boxes from other threads are answered there).
void ProcessEventsFor(int milliseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  // The condition turns true only when the time is up, so this lasts the full time. Tests use it
  // to give a surplus message box the chance to appear.
  ztc::ui::testing::ProcessEventsUntil([&] { return std::chrono::steady_clock::now() > until; });
}

// Holds one writer with two of its interfaces for the whole test, and the graph and source of the
// latest Build. The interface pointers are references of the fixture's own, so the writer outlives
// a graph that a test deletes.
class VessenorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ztc::ui::testing::UiApplication();
    ztc::ui::InstallMessageBoxPresenter();
    ASSERT_EQ(RegisterPlugin("Vessenor.so"), S_OK);
    writer = Create<IBaseFilter>(CLSID_StreamFileWriter, IID_IBaseFilter);
    ASSERT_NE(writer, nullptr);
    sink = Query<IFileSinkFilter>(writer, IID_IFileSinkFilter);
    settings = Query<IStreamFileSettings>(writer, IID_IStreamFileSettings);
    path = ztc::testing::WorkDir() / "recorded.bin";
  }
  void TearDown() override {
    // The graph goes first, while the fixture still holds references to the filters in it.
    // Deleting a null graph does nothing, but source needs its test, since not every test calls
    // Build.
    delete graph;
    if (source) source->Release();
    settings->Release();
    sink->Release();
    writer->Release();
    // The disk settings belong to the process and not to the fixture; a limit or error code left
    // behind would reach the next test.
    ztc::files::SetFreeDiskSpaceForTesting(-1);
    ztc::files::SetDiskFullErrorForTesting(ERROR_DISK_FULL);
  }
  // Builds source -> writer; the writer records into `path`.
  void Build(const CMediaType& type, std::vector<std::vector<BYTE>> samples, bool repeat = false,
             const tRawFrameFormat* boardFormat = nullptr) {
    ASSERT_EQ(sink->SetFileName(com::ToOleString(path.string()).c_str(), nullptr), S_OK);
    graph = new TestGraph;
    source = ScriptedSource::Make(type, std::move(samples), repeat);
    // The format is in place before the filters are connected, so that the source can already
    // serve it then.
    if (boardFormat) {
      source->serveProperties = true;
      source->properties.format = *boardFormat;
    }
    ASSERT_EQ(graph->Add(source, u"Source"), S_OK);
    ASSERT_EQ(graph->Add(writer, u"Writer"), S_OK);
    ASSERT_EQ(graph->Connect(source, writer), S_OK);
  }
  // The count is of delivered samples, not of records: empty start-up samples count here but leave
  // nothing in the file. A failed ASSERT returns from this function only, and the calling test
  // goes on.
  void Record(int count) {
    ASSERT_EQ(graph->control->Run(), S_OK);
    ASSERT_TRUE(source->WaitForDelivered(count));
    // The source ends its stream after the last sample; give the writer time to take it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(graph->control->Stop(), S_OK);
  }

  // Records a repeated sample past the preallocated 75 MiB onto a disk with room for two and a half more
  // records; checks that the writer stopped there, the file ends at its last whole record and the counts
  // match it; returns the text of the one box shown.
  QString RecordUntilTheDiskFills() {
    const std::size_t sampleSize = 600000, recordSize = 8 + sampleSize;
    auto s = WithNrwHeader(EncodeCodeStream(16, 16, 1, 1), 0, 0);
    // Large samples get past the preallocated size in 132 records; with samples of a few hundred
    // bytes it would take a very large number of writes.
    s.resize(sampleSize, 0x5A);
    // The room is 78643200 + 1500020 = 80143220 bytes. Behind the 8-byte file header it holds 133
    // records of 600008 bytes, so the 134th write fails and the file must end at 8 + 133 * 600008
    // = 79801072 bytes, which is beyond the preallocation.
    const long long room = static_cast<long long>(kStreamFilePreallocation) + 5 * recordSize / 2;
    const std::size_t whole = static_cast<std::size_t>(room - 8) / recordSize;
    Build(CompressedType(720, 244), {s}, true);
    // An ASSERT that fails in Build returns from Build only, so its failure is looked up here
    // before the graph is used.
    if (HasFatalFailure()) return {};
    // Set after Build, whose SetFileName already creates a file, and before Run, which opens the
    // file that is recorded into.
    ztc::files::SetFreeDiskSpaceForTesting(room);
    EXPECT_EQ(graph->control->Run(), S_OK);
    EXPECT_TRUE(ztc::ui::testing::ProcessEventsUntil([&] { return !boxes.Calls().empty(); }));
    if (boxes.Calls().empty()) return {};
    // Starts as the opposite of the expected state, so a GetState that writes nothing fails the
    // check.
    FILTER_STATE state = State_Running;
    writer->GetState(0, &state);
    EXPECT_EQ(state, State_Stopped);
    EXPECT_EQ(graph->control->Stop(), S_OK);
    // Lifted only after Stop, so the file was closed and cut while the disk was still short of
    // room.
    ztc::files::SetFreeDiskSpaceForTesting(-1);

    const auto file = ReadAll(path);
    EXPECT_EQ(file.size(), 8 + whole * recordSize);
    EXPECT_EQ(Records(file, 8).size(), whole);
    IStreamStatistics* statistics = Query<IStreamStatistics>(writer, IID_IStreamStatistics);
    DWORD frames = 0, bytes = 0;
    statistics->GetFrameCount(&frames);
    statistics->GetByteCount(&bytes);
    EXPECT_EQ(frames, whole);
    // The byte count covers the samples without the 8 bytes in front of each record: 133 * 600000
    // = 79800000.
    EXPECT_EQ(bytes, whole * sampleSize);
    statistics->Release();
    ProcessEventsFor(100);
    EXPECT_EQ(boxes.Calls().size(), 1u);
    return boxes.Calls()[0].text;
  }

  IBaseFilter* writer = nullptr;
  IFileSinkFilter* sink = nullptr;
  IStreamFileSettings* settings = nullptr;
  TestGraph* graph = nullptr;
  ScriptedSource* source = nullptr;
  std::filesystem::path path;
  ztc::ui::MessageBoxScript boxes;
};

}  // namespace

TEST_F(VessenorTest, RecordsAStreamThatCorrasinPlaysBack) {
  std::vector<std::vector<BYTE>> samples;
  // The index goes into both the code-stream and the header, so the four samples differ and a
  // lost, repeated or reordered record breaks the comparison.
  for (DWORD i = 0; i < 4; ++i) samples.push_back(WithNrwHeader(EncodeCodeStream(24, 16, 1, i), i, 0));
  Build(CompressedType(720, 244), samples);
  Record(4);

  const auto file = ReadAll(path);
  // An ASSERT, because the slice below and the one in Records would run past the end of a shorter
  // file.
  ASSERT_GE(file.size(), 8u);
  EXPECT_EQ(std::vector<BYTE>(file.begin(), file.begin() + 8),
            (std::vector<BYTE>{'D', 'U', 'M', 'P', 0, 0, 0, 0}));
  EXPECT_EQ(Records(file, 8), samples);  // truncated at stop to exactly what was written

  ASSERT_EQ(RegisterPlugin("Corrasin.so"), S_OK);
  IBaseFilter* player = Create<IBaseFilter>(CLSID_StreamFileSource, IID_IBaseFilter);
  IFileSourceFilter* load = Query<IFileSourceFilter>(player, IID_IFileSourceFilter);
  ASSERT_EQ(load->Load(com::ToOleString(path.string()).c_str(), nullptr), S_OK);
  RecordingSink* screen = RecordingSink::Make();
  {
    // The inner scope ends the playback graph before the references to the player and the sink are
    // released.
    TestGraph playback;
    ASSERT_EQ(playback.Add(player, u"Player"), S_OK);
    ASSERT_EQ(playback.Add(screen, u"Sink"), S_OK);
    ASSERT_EQ(playback.Connect(player, screen), S_OK);
    ASSERT_EQ(playback.control->Run(), S_OK);
    // Six samples from a file of four records make the player start again at the beginning, which
    // is why the comparison below takes i % 4.
    ASSERT_TRUE(screen->WaitForSamples(6));
    ASSERT_EQ(playback.control->Stop(), S_OK);
  }
  // Read after Stop, when the list no longer grows. It may hold more than the six samples waited
  // for, and each one is compared.
  const auto played = screen->Samples();
  for (std::size_t i = 0; i < played.size(); ++i) EXPECT_EQ(played[i].data, samples[i % 4]) << i;
  screen->Release();
  load->Release();
  player->Release();

  IStreamStatistics* statistics = Query<IStreamStatistics>(writer, IID_IStreamStatistics);
  DWORD frames = 0, bytes = 0;
  statistics->GetFrameCount(&frames);
  statistics->GetByteCount(&bytes);
  EXPECT_EQ(frames, 4u);
  std::size_t total = 0;
  for (const auto& s : samples) total += s.size();
  // The sum of the sample sizes alone: neither the file header nor the bytes in front of each
  // record are counted.
  EXPECT_EQ(bytes, total);
  statistics->Release();
}

// The two empty samples give no record and do not settle the header either. The choice falls on
// the first bare code-stream, which has no mode of its own, so the last header byte is the 8 that
// stands for the connection's 720 x 480.
TEST_F(VessenorTest, EmptyStartUpSamplesAndBareCodeStreamsStillMakeAPlayableFile) {
  const auto a = EncodeCodeStream(16, 16, 1, 1), b = EncodeCodeStream(16, 16, 1, 2);
  Build(CompressedType(720, 480), {{}, {}, a, b});
  Record(4);
  const auto file = ReadAll(path);
  ASSERT_GE(file.size(), 8u);
  EXPECT_EQ(std::vector<BYTE>(file.begin(), file.begin() + 8),
            (std::vector<BYTE>{'D', 'U', 'M', 'P', 0, 0, 0, 8}));
  EXPECT_EQ(Records(file, 8), (std::vector<std::vector<BYTE>>{a, b}));
}

TEST_F(VessenorTest, JP2SamplesWithoutAHeaderMakeAPlayableFile) {
  std::vector<BYTE> jp2 = {0, 0, 0, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
  const auto codeStream = EncodeCodeStream(16, 16, 1, 1);
  // Only the 12 signature bytes decide how the sample is classed; the code-stream behind them
  // makes the two records more than a bare signature.
  jp2.insert(jp2.end(), codeStream.begin(), codeStream.end());
  Build(CompressedType(720, 244), {jp2, jp2});
  Record(2);
  const auto file = ReadAll(path);
  ASSERT_GE(file.size(), 8u);
  EXPECT_EQ(std::vector<BYTE>(file.begin(), file.begin() + 8),
            (std::vector<BYTE>{'D', 'U', 'M', 'P', 0, 0, 0, 0}));
  EXPECT_EQ(Records(file, 8), (std::vector<std::vector<BYTE>>{jp2, jp2}));

  ASSERT_EQ(RegisterPlugin("Corrasin.so"), S_OK);
  IBaseFilter* player = Create<IBaseFilter>(CLSID_StreamFileSource, IID_IBaseFilter);
  IFileSourceFilter* load = Query<IFileSourceFilter>(player, IID_IFileSourceFilter);
  // Loading is the whole check here: the source has to accept the header and records, and nothing
  // is played.
  EXPECT_EQ(load->Load(com::ToOleString(path.string()).c_str(), nullptr), S_OK);
  load->Release();
  player->Release();
}

TEST_F(VessenorTest, AStreamOfRawFramesIsRefusedWithAMessageAndNothingRecorded) {
  const tRawFrameFormat board = {1280, 720, 0x0115, 0x30};
  const std::vector<BYTE> frame(64, 0x10);
  CMediaType raw(&MEDIATYPE_Video);
  raw.SetSubtype(&MEDIASUBTYPE_RawFrames);
  // The input pin accepts every media type, so even this connection succeeds. The refusal can come
  // only with the first sample, whose 64 bytes of 0x10 match none of the compressed forms.
  Build(raw, {frame}, true, &board);
  ASSERT_EQ(graph->control->Run(), S_OK);
  ASSERT_TRUE(ztc::ui::testing::ProcessEventsUntil([&] { return !boxes.Calls().empty(); }));
  EXPECT_EQ(boxes.Calls()[0].caption, QString("Dorvik Filter failure"));
  EXPECT_TRUE(boxes.Calls()[0].text.startsWith("The Dorvik filter records compressed video only"));
  FILTER_STATE state = State_Running;
  writer->GetState(0, &state);
  EXPECT_EQ(state, State_Stopped);
  ASSERT_EQ(graph->control->Stop(), S_OK);
  // The header is chosen from the first sample and not written at Run, so a refused stream leaves
  // not even those 8 bytes, and the preallocated space is cut away.
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  IStreamStatistics* statistics = Query<IStreamStatistics>(writer, IID_IStreamStatistics);
  // Starts at 1 so that a call that leaves the count untouched does not pass for a count of 0.
  DWORD frames = 1;
  statistics->GetFrameCount(&frames);
  EXPECT_EQ(frames, 0u);
  statistics->Release();
  // The source repeats its frame, so a writer that refused more than once would show further boxes
  // in this time.
  ProcessEventsFor(200);
  EXPECT_EQ(boxes.Calls().size(), 1u);

  // Seeking is passed upstream through the input pin.
  IMediaSeeking* seeking = nullptr;
  ASSERT_EQ(writer->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)), S_OK);
  seeking->Release();
}

TEST_F(VessenorTest, StripAndBareOptionsShapeTheRecords) {
  const auto s0 = WithNrwHeader(EncodeCodeStream(16, 16, 1, 1), 0, 0);
  const auto s1 = WithNrwHeader(EncodeCodeStream(16, 16, 1, 2), 1, 0);
  ASSERT_EQ(settings->SetStripHeader(1), S_OK);
  Build(CompressedType(720, 244), {s0, s1});
  Record(2);
  const auto stripped = Records(ReadAll(path), 8);
  ASSERT_EQ(stripped.size(), 2u);
  // What is missing is the 16-byte NRW Header at the start of the sample; the code-stream behind
  // it is kept whole.
  EXPECT_EQ(stripped[0].size(), s0.size() - 16);
  EXPECT_TRUE(std::equal(stripped[1].begin(), stripped[1].end(), s1.begin() + 16));

  // A new run makes a new file; without sample headers it is the header and the bare samples.
  settings->SetStripHeader(0);
  settings->SetAddSampleHeader(0);
  graph->control->Stop();
  // Build overwrites graph and source without looking at their old values, so both are given up
  // first. The writer stays, held by the fixture, and joins the next graph with its changed
  // options.
  delete graph;
  graph = nullptr;
  source->Release();
  source = nullptr;
  Build(CompressedType(720, 244), {s0, s1});
  Record(2);
  const auto bare = ReadAll(path);
  // Without sample headers there are no record boundaries for Records to find, so the whole file
  // is compared: 8 header bytes, then both samples with their NRW Headers still on.
  std::vector<BYTE> expected = {'D', 'U', 'M', 'P', 0, 0, 0, 0};
  expected.insert(expected.end(), s0.begin(), s0.end());
  expected.insert(expected.end(), s1.begin(), s1.end());
  EXPECT_EQ(bare, expected);
}

TEST_F(VessenorTest, TwoSegmentStreamLocksStrippingOffForTheRun) {
  const auto chroma = WithNrwHeader(EncodeCodeStream(16, 16, 2, 1), 0, 6);
  auto sample = chroma;
  const auto luma = WithNrwHeader(EncodeCodeStream(16, 16, 1, 1), 0, 5);
  // One sample now holds two segments, each with its own NRW Header: mode 6 first, then mode 5.
  // The header choice reads only the first, and its 6 is what sets the lock.
  sample.insert(sample.end(), luma.begin(), luma.end());
  settings->SetStripHeader(1);
  Build(CompressedType(1280, 720), {sample}, true);
  ASSERT_EQ(graph->control->Run(), S_OK);
  // The lock is decided while the first sample is received; by the third delivery that one has
  // been dealt with, so the options can be read.
  ASSERT_TRUE(source->WaitForDelivered(3));
  // Each variable starts at the opposite of its expected value, so a getter that writes nothing is
  // noticed.
  BYTE locked = 0, strip = 1, running = 0;
  settings->GetStripLocked(&locked);
  settings->GetStripHeader(&strip);
  settings->GetRunning(&running);
  EXPECT_EQ(locked, 1);
  EXPECT_EQ(strip, 0);
  EXPECT_EQ(running, 1);

  // The settings page, opened in the property frame, shows both boxes disabled while the graph runs, and
  // enabled again after Stop; a click makes it dirty and Apply writes the boxes.
  ztc::ui::testing::UiApplication();
  // EXPECT and not ASSERT, since a failed ASSERT returns without a value and this lambda has to
  // return the frame.
  auto open = [&] {
    auto frame = std::make_unique<PropertyPageFrame>();
    EXPECT_EQ(frame->Open(writer), S_OK);
    return frame;
  };
  auto box = [](PropertyPageFrame& frame, int id) {
    return GetDlgItemAs<QCheckBox>(frame.Tabs()->widget(0), id);
  };
  {
    auto frame = open();
    // An ASSERT, because the lookup gives null for a missing box and the lines below dereference
    // it.
    ASSERT_NE(box(*frame, IDC_ADD_SAMPLE_HEADER), nullptr);
    EXPECT_EQ(frame->Tabs()->tabText(0), QStringLiteral("Bin File Settings"));
    EXPECT_EQ(box(*frame, IDC_ADD_SAMPLE_HEADER)->text(), QStringLiteral("Add Sample Header"));
    // Both captions show whole.
    for (int id : {IDC_ADD_SAMPLE_HEADER, IDC_STRIP_NRW_HEADER})
      EXPECT_GE(box(*frame, id)->width(), box(*frame, id)->sizeHint().width()) << id;
    EXPECT_FALSE(box(*frame, IDC_ADD_SAMPLE_HEADER)->isEnabled());
    EXPECT_FALSE(box(*frame, IDC_STRIP_NRW_HEADER)->isEnabled());
    EXPECT_FALSE(box(*frame, IDC_STRIP_NRW_HEADER)->isChecked());
  }
  ASSERT_EQ(graph->control->Stop(), S_OK);
  {
    auto frame = open();
    QCheckBox* stripBox = box(*frame, IDC_STRIP_NRW_HEADER);
    EXPECT_TRUE(box(*frame, IDC_ADD_SAMPLE_HEADER)->isEnabled());
    EXPECT_TRUE(box(*frame, IDC_ADD_SAMPLE_HEADER)->isChecked());
    EXPECT_TRUE(stripBox->isEnabled());
    EXPECT_FALSE(frame->ApplyButton()->isEnabled());
    // A click toggles the box, so finding it checked afterwards also shows that it was clear
    // before: the option set to 1 ahead of the run was turned off by the stream and did not come
    // back at Stop.
    stripBox->click();
    EXPECT_TRUE(stripBox->isChecked());
    EXPECT_TRUE(frame->ApplyButton()->isEnabled());
    ASSERT_EQ(frame->ApplyAll(), S_OK);
  }
  settings->GetStripHeader(&strip);
  EXPECT_EQ(strip, 1);

  // The option is 1 again by now, but the file was finished before that, so each record still
  // holds the whole sample with both headers.
  for (const auto& record : Records(ReadAll(path), 8)) EXPECT_EQ(record, sample);
}

TEST_F(VessenorTest, FileNameChecksAndANewFileAtEveryRun) {
  EXPECT_EQ(sink->SetFileName(nullptr, nullptr), E_POINTER);
  // 261 characters is one more than kWriterMaxFileName, and 206 is the value of
  // ERROR_FILENAME_EXCED_RANGE.
  EXPECT_EQ(sink->SetFileName(std::u16string(261, u'a').c_str(), nullptr), HRESULT_FROM_WIN32(206));
  std::filesystem::create_directories(ztc::testing::WorkDir() / "sub");
  // Six characters of folder and 254 of name make exactly the 260 allowed. The split keeps the
  // last part below the 255 that common file systems allow for a single name.
  const std::u16string longest = u".\\sub\\" + std::u16string(254, u'a');
  ASSERT_EQ(longest.size(), 260u);
  EXPECT_EQ(sink->SetFileName(longest.c_str(), nullptr), S_OK);
  LPOLESTR name = nullptr;
  AM_MEDIA_TYPE type;
  // Filled with a pattern so that a field GetCurFile leaves alone shows up as nonzero below.
  std::memset(&type, 0xAB, sizeof type);
  ASSERT_EQ(sink->GetCurFile(&name, &type), S_OK);
  EXPECT_EQ(std::u16string(name), longest);
  EXPECT_EQ(type.cbFormat, 0u);
  EXPECT_EQ(type.pbFormat, nullptr);
  // The name comes back in memory of the COM task allocator, which the caller has to free.
  CoTaskMemFree(name);

  const auto s = WithNrwHeader(EncodeCodeStream(16, 16, 1, 1), 0, 0);
  Build(CompressedType(720, 244), {s, s, s});
  EXPECT_TRUE(std::filesystem::exists(path));  // SetFileName proved the name with an empty file
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  Record(3);
  const auto first = std::filesystem::file_size(path);
  // The file header once, then 8 bytes in front of each of the three samples.
  EXPECT_EQ(first, 8 + 3 * (8 + s.size()));
  // The source has ended its stream and sends nothing more: the new run's file replaces the recording.
  Record(3);
  // The run opened the file anew and preallocated it, but with nothing written the position is
  // still 0 at Stop, so the file is cut to nothing. The wait for three deliveries is met by those
  // of the first run.
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST_F(VessenorTest, DiskFullStopsTheWriterShowsOneBoxAndLeavesTheGraphStoppable) {
  const auto s = WithNrwHeader(EncodeCodeStream(16, 16, 1, 1), 0, 0);
  Build(CompressedType(720, 244), {s}, true);
  // Less room than the preallocation: the file cannot grow, and the first record does not fit.
  ztc::files::SetFreeDiskSpaceForTesting(static_cast<long long>(kStreamFilePreallocation) / 2);
  ASSERT_EQ(graph->control->Run(), S_OK);
  // The box is carried to the user-interface thread (this one) while the streaming thread goes on.
  ASSERT_TRUE(ztc::ui::testing::ProcessEventsUntil([&] { return !boxes.Calls().empty(); }));
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_TRUE(boxes.Calls()[0].onUiThread);
  EXPECT_EQ(boxes.Calls()[0].caption, QString("Dorvik Filter failure"));
  EXPECT_TRUE(boxes.Calls()[0].text.startsWith("The disk containing Dorvik file has run out of space"));
  FILTER_STATE state = State_Running;
  writer->GetState(0, &state);
  EXPECT_EQ(state, State_Stopped);
  BYTE running = 0;
  settings->GetRunning(&running);
  EXPECT_EQ(running, 1);  // the pending error shows the options as running
  // The call's own result is not looked at; what matters is that pausing after the failure does
  // not clear the pending error.
  writer->Pause();
  settings->GetRunning(&running);
  EXPECT_EQ(running, 1);
  // The writer takes a name although the graph has not been stopped since the failure, even the
  // same path again.
  ASSERT_EQ(sink->SetFileName(com::ToOleString(path.string()).c_str(), nullptr), S_OK);
  ASSERT_EQ(graph->control->Stop(), S_OK);
  // Read after both the new name and the Stop, by which time the pending error is gone.
  settings->GetRunning(&running);
  EXPECT_EQ(running, 0);
  ProcessEventsFor(300);
  EXPECT_EQ(boxes.Calls().size(), 1u);
}

// ERROR_DISK_FULL is the code that the simulated disk reports unless a test changes it. The checks
// of state, file length and counts are made in the helper, and only the wording of the box is left
// for here.
TEST_F(VessenorTest, AFullDiskCutsTheFileBackToItsLastWholeRecordAndTheCountMatches) {
  const auto box = RecordUntilTheDiskFills();
  EXPECT_TRUE(box.startsWith("The disk containing Dorvik file has run out of space"));
}

// A write that fails with an error other than disk full, or comes short with no error at all.
struct WriteFailure {
  DWORD error;
  const char* named;  // how the box names it
};

// GoogleTest finds this function by the argument's type and uses it to print the parameter;
// otherwise it would print the raw bytes of the structure, a pointer among them.
void PrintTo(const WriteFailure& failure, std::ostream* out) {
  *out << "error " << failure.error;
}

class VessenorWriteFailureTest : public VessenorTest, public ::testing::WithParamInterface<WriteFailure> {};

TEST_P(VessenorWriteFailureTest, StopsTheWriterAtItsLastWholeRecordAndTheBoxNamesTheError) {
  // Replaces the code that the simulated disk gives when it runs out of room, so the same limit
  // produces other failures at the same record. TearDown puts the usual code back.
  ztc::files::SetDiskFullErrorForTesting(GetParam().error);
  const auto box = RecordUntilTheDiskFills();
  EXPECT_TRUE(box.startsWith("The Dorvik file could not be written ")) << box.toStdString();
  EXPECT_TRUE(box.contains(GetParam().named)) << box.toStdString();
}

// The codes 5 and 1117 are the values of the two named constants. With 0 the sink returns E_FAIL,
// as there is no system error to pass on, and the box has to say so.
INSTANTIATE_TEST_SUITE_P(
    Errors, VessenorWriteFailureTest,
    ::testing::Values(WriteFailure{0, "(the system reported no error code)"},
                      WriteFailure{static_cast<DWORD>(ERROR_ACCESS_DENIED), "(system error 5)"},
                      WriteFailure{static_cast<DWORD>(ERROR_IO_DEVICE), "(system error 1117)"}),
    [](const ::testing::TestParamInfo<WriteFailure>& info) {
      // GoogleTest takes only letters, digits and underscores in these names, and each must be
      // unique; this gives NoErrorCode, SystemError5 and SystemError1117.
      return info.param.error == 0 ? std::string("NoErrorCode")
                                   : "SystemError" + std::to_string(info.param.error);
    });

TEST(StreamFileSinkTest, AFailedWriteIsUndoneSoTheFileEndsAfterItsLastWholeWrite) {
  const auto path = ztc::testing::WorkDir() / "sink.bin";
  {
    ztc::files::SetFreeDiskSpaceForTesting(0);  // no room for the preallocation either
    StreamFileSink sink;
    ASSERT_EQ(sink.Open(path.string()), S_OK);
    // Room for two records of 100 bytes but not for a third, which would end at 300.
    ztc::files::SetFreeDiskSpaceForTesting(250);
    const std::vector<BYTE> record(100, 7);
    DWORD error = 0;
    EXPECT_EQ(sink.Write(record, error), S_OK);
    EXPECT_EQ(sink.Write(record, error), S_OK);
    EXPECT_EQ(sink.Write(record, error), HRESULT_FROM_WIN32(ERROR_DISK_FULL));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_DISK_FULL));
    // Closed while the limit still holds. The failed write went back to position 200, and that is
    // where the file is cut.
    sink.Close();
    ztc::files::SetFreeDiskSpaceForTesting(-1);
  }
  EXPECT_EQ(std::filesystem::file_size(path), 200u);
}

// The application's Stop and the writer's own stop after a failed write both want the filter lock,
// while closing the file also needs the receive lock. Taken in opposite orders the two threads
// would wait for each other, and the test would hang here and not fail a check.
TEST_F(VessenorTest, ApplicationStopRacingAWriteFailureDoesNotDeadlock) {
  const auto s = WithNrwHeader(EncodeCodeStream(16, 16, 1, 1), 0, 0);
  Build(CompressedType(720, 244), {s}, true);
  for (int round = 0; round < 20; ++round) {
    // The first record fails to fit; the application's Stop comes at different moments around it.
    ztc::files::SetFreeDiskSpaceForTesting(1000);
    ASSERT_EQ(graph->control->Run(), S_OK);
    // The delays run through 0, 150, 300, 450 and 600 microseconds, four rounds of each, to place
    // the Stop before, during and after the failure.
    std::this_thread::sleep_for(std::chrono::microseconds(150 * (round % 5)));
    ASSERT_EQ(graph->control->Stop(), S_OK);
    ztc::files::SetFreeDiskSpaceForTesting(-1);
    // Stop has closed the file by now, so it can be removed, and the next Run creates it again.
    std::filesystem::remove(path);
  }
  ProcessEventsFor(500);  // answers the boxes of the rounds whose disk filled
}

TEST_F(VessenorTest, RegistrationReportsAKeyThatCouldNotBeWritten) {
  // The machine hive cannot be replaced: a folder stands where its file goes.
  const auto hive = ztc::testing::SystemRoot() / "Registry" / "HKEY_LOCAL_MACHINE.reg";
  std::filesystem::remove(hive);
  // The folder inside keeps the blocking folder from being empty, and a plain remove does not
  // delete a folder with contents.
  std::filesystem::create_directories(hive / "blocked");
  EXPECT_TRUE(FAILED(RegisterPlugin("Vessenor.so")));
  std::filesystem::remove_all(hive);
  // With the obstacle gone the same call has to succeed, so the failed attempt left nothing behind
  // that blocks a later registration.
  EXPECT_EQ(RegisterPlugin("Vessenor.so"), S_OK);
}
