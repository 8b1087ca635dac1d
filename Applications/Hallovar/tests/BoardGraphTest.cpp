// The demonstration's graphs on the simulated board: one or two boards of the machine description, the
// proxy extensions and the stream filters registered as the installation does.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "Applications/Hallovar/DemoGraph.h"
#include "Applications/Hallovar/GraphHelpers.h"
#include "Applications/Hallovar/tests/BoardMachine.h"
#include "Filters/Common/StreamFile.h"
#include "Filters/Common/StreamFilterInterfaces.h"
#include "Filters/Common/Testing/CodeStreams.h"
#include "Include/BoardSettings.h"
#include "Platform/Board/BoardRegistry.h"
#include "Platform/Board/Chip/CodecChip.h"
#include "Platform/Board/EvaluationBoard.h"
#include "Platform/Board/Machine.h"
#include "Platform/Com/ComApi.h"
#include "Platform/Streaming/DeviceControl.h"
#include "Platform/Testing/TestEnvironment.h"

using namespace hallovar_testing;

namespace {

// Stands in for the dialog: the graph reads and changes the settings held here, and the display
// callbacks do nothing. ChooseInputFile declines, so a test that decodes must name a file that
// loads at the first attempt.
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

// Polls every 10 ms for at most 600 rounds, about six seconds of sleeping. The condition is
// evaluated once more for the result, so it must stay true once reached; the growing counters used
// here do.
bool WaitUntil(const std::function<bool()>& done) {
  for (int n = 0; n < 600 && !done(); ++n) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

class BoardGraph : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    InstallBoardMachine();
  }
  void TearDown() override {
    // The graph lets go of its filters while the simulated devices and COM still exist, so this
    // order matters.
    graph_.TearDown();
    ztc::ks::ShutdownDevices();
    CoUninitialize();
  }

  Host host_;
  // Declared after host_ because it is built with a reference to it; members are destroyed in
  // reverse order, so the host outlives the graph.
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
  // The two 240-byte records lie back to back after one leading byte: A fills bytes 1 to 240 and B
  // starts at 241. Comparing raw bytes catches a change in any field as well as swapped chips.
  EXPECT_EQ(std::memcmp(bytes + 1, &host_.settings.recordA, 240), 0);
  EXPECT_EQ(std::memcmp(bytes + 241, &host_.settings.recordB, 240), 0);
  // Torn down here to check the emptied state; the fixture calls TearDown a second time
  // afterwards, so a repeated call has to be harmless.
  graph_.TearDown();
  EXPECT_FALSE(graph_.Built());
  EXPECT_FALSE(graph_.Source());
}

TEST_F(BoardGraph, HighDefinitionPassThroughOnOneBoardFailsAtTheSecondBoard) {
  host_.settings.format = 0;
  host_.settings.SetFormatVideoModes(0);
  EXPECT_EQ(graph_.BuildPassThroughGraph(), E_FAIL);
  EXPECT_NE(ErrorLog().find("Couldn't get second board (render)"), std::string::npos) << ErrorLog();
  // 80004005 is E_FAIL in hexadecimal, the same code the build returns, so the log and the result
  // must agree.
  EXPECT_NE(ErrorLog().find("[QUELMAR: 80004005]"), std::string::npos) << ErrorLog();
}

}  // namespace

namespace {

TEST_F(BoardGraph, StandardDefinitionPassThroughUsesOneBoardForBoth) {
  host_.settings.format = 2;
  // Starts as true so that the false expected after the build can only come from the build itself.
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
  host_.settings.SetFormatVideoModes(2);
  ASSERT_EQ(graph_.BuildEncodeToNetGraph(), S_OK) << ErrorLog();
  CComPtr<INetStreamSettings> net;
  ASSERT_EQ(graph_.Sink()->QueryInterface(IID_INetStreamSettings, reinterpret_cast<void**>(&net)), S_OK);
  int size = 0;
  ASSERT_EQ(net->GetPacketSize(&size), S_OK);
  // The test never sets this number: it is the default packetSize of DemoSettings, carried through
  // the build to the sender.
  EXPECT_EQ(size, 16334);
}

}  // namespace

namespace {

TEST_F(BoardGraph, DecodeOnOneBoardPlaysTheFileOnItsVideoOutput) {
  host_.settings.inputPathName = QString::fromStdString(WriteClip(3, 0).string());
  // Deliberately not the file's format, so the 2 expected below shows that the build replaced it.
  host_.settings.format = 0;
  ASSERT_EQ(graph_.BuildDecodeGraph(), S_OK) << ErrorLog();
  // The capture search marked the only board in use; the render search found it again after clearing.
  EXPECT_EQ(graph_.BoardInUse(0), '0');
  EXPECT_EQ(graph_.BoardInUse(1), '1');
  EXPECT_EQ(host_.settings.format, 2) << "NTSC, from the file's video mode";
  // The counter is compared with its value before the run, so pictures shown earlier do not count.
  const std::uint64_t before = Shown(0);
  ASSERT_EQ(graph_.Run(), S_OK);
  EXPECT_TRUE(WaitUntil([&] { return Shown(0) >= before + 4; })) << Shown(0) - before;
  graph_.StopAndRewind();
  EXPECT_EQ(ErrorLog(), "");
}

TEST_F(BoardGraph, DecodeOnTwoBoardsGoesToTheBoardTheCardOrderNames) {
  WriteMachine("board two-chip-sd\nboard two-chip-sd\n");
  host_.settings.inputPathName = QString::fromStdString(WriteClip(3, 0).string());
  const struct {
    // For a decode the order names the showing board in reverse: false plays on board 1, true on
    // board 0.
    bool cardOrder;
    int board;  // that shows the file
  } cases[] = {{false, 1}, {true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cardOrder);
    // Each case starts with no board marked in use; otherwise the marks of the previous case could
    // steer this board search.
    graph_.ClearBoardInUse();
    host_.settings.cardOrder = c.cardOrder;
    ASSERT_EQ(graph_.BuildDecodeGraph(), S_OK) << ErrorLog();
    const std::uint64_t before[2] = {Shown(0), Shown(1)};
    ASSERT_EQ(graph_.Run(), S_OK);
    EXPECT_TRUE(WaitUntil([&] { return Shown(c.board) >= before[c.board] + 3; }));
    graph_.TearDown();
    // Read only after the teardown, so a picture that reached the wrong board late in the run is
    // still noticed. With two boards, 1 - c.board is the other one.
    EXPECT_EQ(Shown(1 - c.board), before[1 - c.board]) << "the other board shows nothing";
  }
}

// The PLL high byte of a board's chips: the capture board set-up writes PLL HI into both.
std::uint32_t PllHighOf(int board) {
  // Chip 0 is read for the whole board, and the mask keeps the low eight bits because pllHi is a
  // single byte.
  return board::AsCodecChip(board::LiveBoard(board)->Chip(0))->ReadHostRegister(board::chipreg::kPllHigh) &
         0xFF;
}

TEST_F(BoardGraph, HighDefinitionPassThroughOnTwoBoardsCapturesOnTheBoardTheCardOrderNames) {
  WriteMachine("board hd-module\nboard hd-module\n");
  host_.settings.format = 0;  // 1080i SDI
  host_.settings.SetFormatVideoModes(0);
  const struct {
    bool cardOrder;
    int captureBoard;
    // The boards stay in place between the cases, so board 0 may still hold 0x5A when the second
    // case captures on board 1. With 0x6B there, the check that the other board differs still
    // holds; one shared value could make it fail.
    BYTE pllHi;  // a value of its own in each case
  } cases[] = {{false, 0, 0x5A}, {true, 1, 0x6B}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cardOrder);
    graph_.ClearBoardInUse();
    host_.settings.cardOrder = c.cardOrder;
    host_.settings.pllHi = c.pllHi;
    ASSERT_EQ(graph_.BuildPassThroughGraph(), S_OK) << ErrorLog();
    EXPECT_TRUE(host_.settings.cardOrder == c.cardOrder) << "high definition keeps the card order";
    EXPECT_EQ(PllHighOf(c.captureBoard), c.pllHi);
    EXPECT_NE(PllHighOf(1 - c.captureBoard), c.pllHi);
    graph_.TearDown();
  }
}

}  // namespace

namespace {

const BYTE* Bytes(const tRenderBoardParms& records) {
  return reinterpret_cast<const BYTE*>(&records);
}

// Reads back what the render filter holds, not what the settings ask for. A failed query is
// recorded without ending the test and leaves the records zeroed, so the nonzero bytes the callers
// expect then fail too.
tRenderBoardParms DecoderRecordsOf(IBaseFilter* sink) {
  tRenderBoardParms records{};
  CComPtr<IRenderBoardSettings> render;
  EXPECT_EQ(sink->QueryInterface(IID_IRenderBoardSettings, reinterpret_cast<void**>(&render)), S_OK);
  if (render) {
    EXPECT_EQ(render->GetDecoderParams(&records), S_OK);
  }
  return records;
}

TEST_F(BoardGraph, DecodingAnMxfFileSelectsTheOutputsOfBothDecoderRecords) {
  host_.settings.inputPathName = QString::fromStdString(
      ztc::testing::CopyFixture("Filters/Corrasin/tests/data/testsrc_64x48_j2k.mxf").string());
  ASSERT_EQ(graph_.BuildDecodeGraph(), S_OK) << ErrorLog();
  const tRenderBoardParms records = DecoderRecordsOf(graph_.Sink());
  EXPECT_EQ(Bytes(records)[4], 2);
  // The second decoder record starts at byte 12, so this is the same field as byte 4 of the first.
  // The values differ, which shows that the records are set separately and not copied.
  EXPECT_EQ(Bytes(records)[12 + 4], 1);
}

TEST_F(BoardGraph, Decoding720pOnABoardWithTheHdmiConnectorSetsBothDecoderRecords) {
  WriteMachine("board hd-variant\n");
  host_.settings.inputPathName = QString::fromStdString(WriteClip(2, 6).string());
  ASSERT_EQ(graph_.BuildDecodeGraph(), S_OK) << ErrorLog();
  EXPECT_TRUE(graph_.HdmiFlag());
  EXPECT_EQ(host_.settings.format, 1) << "720p SDI";
  const tRenderBoardParms records = DecoderRecordsOf(graph_.Sink());
  EXPECT_EQ(Bytes(records)[9], 0x40);
  // Byte 21 of the block, the counterpart of byte 9 in the first record.
  EXPECT_EQ(Bytes(records)[12 + 9], 0x50);
}

// Compressed records of a stream file: the 8-byte file header, then each record's 8-byte header and data.
int RecordsIn(const std::filesystem::path& path) {
  // A file that does not exist yet reads as empty and counts zero records, so callers may poll
  // before the writer has created it.
  std::ifstream in(path, std::ios::binary);
  std::vector<BYTE> file((std::istreambuf_iterator<char>(in)), {});
  int records = 0;
  for (size_t at = 8; at + 8 <= file.size(); ++records) {
    // The length is big-endian in bytes 4 to 7 of the record header and covers the data alone. A
    // first record with length bytes 00 00 01 00 holds 256 bytes, so the next header is at 8 + 8 +
    // 256 = 272.
    const size_t length =
        size_t(file[at + 4]) << 24 | size_t(file[at + 5]) << 16 | size_t(file[at + 6]) << 8 | file[at + 7];
    // The writer may still be appending, so a record whose data is not all there ends the walk;
    // the break skips the increment and leaves it uncounted.
    if (at + 8 + length > file.size()) break;
    at += 8 + length;
  }
  return records;
}

TEST_F(BoardGraph, EncodeToFileRunsAndTheWriterKeepsTheCapturedFields) {
  host_.settings.format = 2;
  host_.settings.SetFormatVideoModes(2);
  const auto output = ztc::testing::WorkDir() / "take.bin";
  host_.settings.outputPathName = QString::fromStdString(output.string());
  ASSERT_EQ(graph_.BuildEncodeToFileGraph(), S_OK) << ErrorLog();
  ASSERT_EQ(graph_.Run(), S_OK);
  // Counts from the file while the graph is still running, so fields must reach the disk during
  // the capture and not just at its end.
  EXPECT_TRUE(WaitUntil([&] { return RecordsIn(output) >= 4; })) << RecordsIn(output);
  graph_.TearDown();
  // Counted again once the writer is gone: closing the file must not lose or damage the records
  // already seen.
  EXPECT_GE(RecordsIn(output), 4);
}

}  // namespace
