// The network sender in a graph of this process, against receivers of the protocol on the loopback.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>
#include <thread>

#include "Filters/Common/NetFrameReassembler.h"
#include "Filters/Common/StreamSettingsPageLogic.h"
#include "Filters/Nasprel/tests/NetPortLock.h"
#include "Filters/Nasprel/tests/NetTestGraph.h"
#include "Filters/Nasprel/tests/NetTestSamples.h"
#include "Platform/DirectShow/PropertyPageInterfaces.h"
#include "Platform/Net/Socket.h"
#include "Platform/Ui/DialogControls.h"
#include "Platform/Ui/Testing/UiTestApplication.h"
#include "Tools/PropertyPageHost/PropertyPageFrame.h"

namespace {

using namespace net_testing;

// The sender and the reassemblers have to agree on this size. The receive buffers are one byte
// larger, 4001, so a datagram that is too long cannot pass for one of 4000.
constexpr int kPacketSize = 4000;

// A source connected to the sender in one graph, built stopped. It holds one reference on each
// filter from construction to destruction, and the source's gate stays shut until a test calls
// source->Open().
struct SenderGraph {
  Graph graph;
  SampleSource* source;
  IBaseFilter* sender = nullptr;

  SenderGraph(LONG height, std::vector<std::vector<BYTE>> samples) {
    source = SampleSource::Make(CompressedType(height), std::move(samples), std::chrono::milliseconds(30));
    EXPECT_EQ(CoCreateInstance(CLSID_NetStreamSender, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&sender)),
              S_OK);
    INetStreamSettings* settings = Query<INetStreamSettings>(sender, IID_INetStreamSettings);
    settings->SetPacketSize(kPacketSize);
    settings->Release();
    graph.builder->AddFilter(source, u"source");
    graph.builder->AddFilter(sender, u"sender");
    IPin* input = FirstPin(sender);
    EXPECT_EQ(graph.Connect(source->OutputPin(), input), S_OK);
    input->Release();
  }
  SenderGraph(const SenderGraph&) = delete;
  SenderGraph& operator=(const SenderGraph&) = delete;
  ~SenderGraph() {
    // Stopping comes first so that no sample is under way while the filters are taken out. It also
    // works with the gate still shut, because the source looks for a stop request while it waits
    // there.
    graph.control->Stop();
    graph.builder->RemoveFilter(source);
    graph.builder->RemoveFilter(sender);
    source->Release();
    sender->Release();
  }
  // Reads the sender's frame count through a fresh interface pointer. The count takes in samples
  // that the sender did not send on.
  DWORD Counted() {
    IStreamStatistics* statistics = Query<IStreamStatistics>(sender, IID_IStreamStatistics);
    DWORD count = 0;
    statistics->GetFrameCount(&count);
    statistics->Release();
    return count;
  }
  BYTE Running() {
    INetStreamSettings* settings = Query<INetStreamSettings>(sender, IID_INetStreamSettings);
    // 9 is neither of the expected answers 0 and 1, so a call that leaves the byte alone fails
    // either comparison.
    BYTE running = 9;
    settings->GetRunning(&running);
    settings->Release();
    return running;
  }
};

// Connects to the sender from the loopback and reads the announcement: its video mode, or -1 without one.
int ConnectAndReadAnnouncement(CSocket& control) {
  if (!control.Create(0, SOCK_STREAM, "127.0.0.1") || !control.Connect("127.0.0.1", kNetControlPort))
    return -2;
  BYTE announcement[5];
  int got = 0;
  // TCP may hand over the five bytes in pieces, say 2 and then 3, so reading goes on until all are
  // there.
  while (got < 5) {
    const int n = control.Receive(announcement + got, 5 - got);
    if (n <= 0) return -1;
    got += n;
  }
  return announcement[0];
}

// Registers the plug-in so that SenderGraph can create the sender by class id. The port lock is a
// member, so it is taken before SetUp and let go only after the graphs and sockets local to a test
// body are gone.
class NetSender : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RegisterPlugin("Nasprel.so"), S_OK);
    AfxSocketInit();
  }
  NetPortLock ports_;
};

// The gate is never opened here, so each Stop after a Run also has to end a source that is still
// waiting to deliver its first sample.
TEST_F(NetSender, StopComesBackAtOnceWhetherRunOrNot) {
  SenderGraph never(480, {StreamSample(8, 1, 100)});
  EXPECT_EQ(never.graph.control->Stop(), S_OK);
  // Stop straight after Run, many times: the server thread may not even have begun to accept.
  for (int i = 0; i < 50; ++i) {
    SenderGraph graph(480, {StreamSample(8, 1, 100)});
    ASSERT_EQ(graph.graph.control->Run(), S_OK);
    EXPECT_EQ(graph.Running(), 1);
    EXPECT_EQ(graph.graph.control->Stop(), S_OK);
    EXPECT_EQ(graph.Running(), 0);
  }
}

// One graph is run twice, so the second pass shows that Stop leaves the sender able to listen and
// accept again. No samples are needed, as only the connections are looked at.
TEST_F(NetSender, ReceiversConnectAgainAfterAStopAndARun) {
  SenderGraph graph(540, {});
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(graph.graph.control->Run(), S_OK);
    CSocket control;
    EXPECT_EQ(ConnectAndReadAnnouncement(control), 3) << run;  // the connection's height 540 is 1080i
    // The sender closes its connections at Stop.
    ASSERT_EQ(graph.graph.control->Stop(), S_OK);
    BYTE byte;
    // 0 is an orderly close by the peer; a reset or a time-out would give a negative result.
    EXPECT_EQ(control.Receive(&byte, 1), 0);
  }
}

// Sends a good, a damaged and a good sample, and expects the first and third to arrive byte for
// byte.
TEST_F(NetSender, EverySampleIsCountedAndOnlyThoseWhoseWordCountsFitAreSent) {
  std::vector<BYTE> lying = StreamSample(6, 2, 3000);
  lying[12] = 0x01;  // the chroma header claims 16 M words: its segments run past the sample
  const std::vector<std::vector<BYTE>> samples = {StreamSample(6, 1, 3000), lying, StreamSample(6, 3, 3000)};
  SenderGraph graph(720, samples);
  ASSERT_EQ(graph.graph.control->Run(), S_OK);

  CSocket control, datagrams;
  // The datagram socket is bound before the sender is told of this receiver, so the first datagram
  // already finds an open port.
  ASSERT_TRUE(datagrams.Create(kNetDataPort, SOCK_DGRAM, "127.0.0.1"));
  const int timeout = 3000;
  datagrams.SetSockOpt(SO_RCVTIMEO, &timeout, sizeof timeout);
  // The sender counts a receiver before it announces the video mode. Once the announcement is
  // read, opening the gate cannot lose the first sample for this receiver.
  ASSERT_EQ(ConnectAndReadAnnouncement(control), 6);
  graph.source->Open();

  NetFrameReassembler reassembler(kPacketSize, 6);
  std::vector<std::vector<BYTE>> frames;
  std::vector<BYTE> buffer(kPacketSize + 1);
  while (frames.size() < 2) {
    const int n = datagrams.ReceiveFrom(buffer.data(), static_cast<int>(buffer.size()), nullptr, nullptr);
    // A time-out of three seconds ends the loop with fewer than two frames, and the size check
    // below then fails instead of the test hanging.
    if (n <= 0) break;
    // Every datagram is expected at full size, the last one of a frame included.
    EXPECT_EQ(n, kPacketSize);
    if (reassembler.Accept(std::span<const BYTE>(buffer.data(), static_cast<std::size_t>(n))) ==
        eDatagramResult::FrameCompleted)
      reassembler.WithReadyFrame([&](std::span<BYTE> f) { frames.emplace_back(f.begin(), f.end()); });
  }
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], samples[0]);
  EXPECT_EQ(frames[1], samples[2]);
  // Three counted against two received: the damaged sample is in the statistics although nothing
  // of it was sent.
  EXPECT_EQ(graph.Counted(), 3u);
}

// Five receivers that connect and leave free their entries: a receiver that comes later is taken and gets
// the stream.
TEST_F(NetSender, ReceiversThatLeaveFreeTheirEntries) {
  const std::vector<std::vector<BYTE>> samples = {StreamSample(8, 1, 3000), StreamSample(8, 2, 3000)};
  SenderGraph graph(480, samples);
  ASSERT_EQ(graph.graph.control->Run(), S_OK);
  // Five connections fill the table, so the second round gets its announcements only as entries of
  // the first round become free.
  for (int round = 0; round < 2; ++round) {
    CSocket passing[kMaxNetReceivers];
    for (CSocket& receiver : passing) ASSERT_EQ(ConnectAndReadAnnouncement(receiver), 8) << round;
    for (CSocket& receiver : passing) receiver.Close();
  }

  CSocket datagrams;
  ASSERT_TRUE(datagrams.Create(kNetDataPort, SOCK_DGRAM, "127.0.0.1"));
  const int timeout = 3000;
  datagrams.SetSockOpt(SO_RCVTIMEO, &timeout, sizeof timeout);
  // The server thread sees the departures as they come; a new receiver may be just ahead of the last one.
  CSocket control;
  int announced = ConnectAndReadAnnouncement(control);
  // Up to 20 further tries, 50 ms apart, give the server thread about a second to notice the
  // departures. The socket is closed before each try because ConnectAndReadAnnouncement creates it
  // anew.
  for (int attempt = 0; announced != 8 && attempt < 20; ++attempt) {
    control.Close();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    announced = ConnectAndReadAnnouncement(control);
  }
  ASSERT_EQ(announced, 8);
  graph.source->Open();

  NetFrameReassembler reassembler(kPacketSize, 8);
  std::vector<BYTE> buffer(kPacketSize + 1);
  std::vector<BYTE> frame;
  // The first whole frame is enough. After a time-out the frame stays empty and differs from the
  // sample it is compared with.
  while (frame.empty()) {
    const int n = datagrams.ReceiveFrom(buffer.data(), static_cast<int>(buffer.size()), nullptr, nullptr);
    if (n <= 0) break;
    if (reassembler.Accept(std::span<const BYTE>(buffer.data(), static_cast<std::size_t>(n))) ==
        eDatagramResult::FrameCompleted)
      reassembler.WithReadyFrame([&](std::span<BYTE> f) { frame.assign(f.begin(), f.end()); });
  }
  EXPECT_EQ(frame, samples[0]);
}

}  // namespace

namespace {

using namespace net_testing;

TEST_F(NetSender, SettingsPageShowsAndAppliesTheOptionBytes) {
  SenderGraph graph(480, {});
  ISpecifyPropertyPages* pages = Query<ISpecifyPropertyPages>(graph.sender, IID_ISpecifyPropertyPages);
  CAUUID ids{};
  ASSERT_EQ(pages->GetPages(&ids), S_OK);
  ASSERT_EQ(ids.cElems, 1u);
  EXPECT_EQ(ids.pElems[0], CLSID_NetSettingsPage);
  // The caller of GetPages owns the array of page ids and has to free it with the COM task
  // allocator.
  CoTaskMemFree(ids.pElems);
  pages->Release();

  // Opened in the property frame: the title, both boxes as the sender holds them (add 1, strip 0), clean;
  // a click on "Add Sample Header" makes it dirty and Apply writes add 0.
  ztc::ui::testing::UiApplication();
  {
    PropertyPageFrame frame;
    ASSERT_EQ(frame.Open(graph.sender), S_OK);
    EXPECT_EQ(frame.Tabs()->tabText(0), QStringLiteral("Bin File Settings"));
    auto* add = GetDlgItemAs<QCheckBox>(frame.Tabs()->widget(0), IDC_ADD_SAMPLE_HEADER);
    auto* strip = GetDlgItemAs<QCheckBox>(frame.Tabs()->widget(0), IDC_STRIP_NRW_HEADER);
    ASSERT_TRUE(add != nullptr && strip != nullptr);
    EXPECT_EQ(strip->text(), QStringLiteral("Strip NRW Header"));
    EXPECT_TRUE(add->isChecked() && add->isEnabled());
    EXPECT_TRUE(!strip->isChecked() && strip->isEnabled());
    EXPECT_FALSE(frame.ApplyButton()->isEnabled());
    add->click();
    EXPECT_TRUE(frame.ApplyButton()->isEnabled());
    ASSERT_EQ(frame.ApplyAll(), S_OK);
  }

  INetStreamSettings* settings = Query<INetStreamSettings>(graph.sender, IID_INetStreamSettings);
  // strip and locked start at 1, so the 0 expected of each has to come from its getter.
  BYTE add = 0, strip = 1, locked = 1;
  settings->GetAddSampleHeader(&add);
  settings->GetStripHeader(&strip);
  settings->GetStripLocked(&locked);
  EXPECT_EQ(add, 0);
  EXPECT_EQ(strip, 0);
  EXPECT_EQ(locked, 0);
  // The option bytes are stored as they come.
  settings->SetStripHeader(7);
  settings->GetStripHeader(&strip);
  // 7 instead of 1 shows that the byte is not reduced to a yes or no.
  EXPECT_EQ(strip, 7);
  int packetSize = 0;
  // Differs from the 4000 that SenderGraph set, so reading it back proves that a later call
  // replaces the earlier size.
  settings->SetPacketSize(16334);
  settings->GetPacketSize(&packetSize);
  EXPECT_EQ(packetSize, 16334);
  settings->Release();
}

}  // namespace
