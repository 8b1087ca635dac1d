// The network source against a test sender of the protocol that injects faulty datagrams, on the loopback.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "Filters/Common/NetPacketiser.h"
#include "Filters/Common/Testing/GraphTestFilters.h"
#include "Filters/Nasprel/tests/NetPortLock.h"
#include "Filters/Nasprel/tests/NetTestGraph.h"
#include "Filters/Nasprel/tests/NetTestSamples.h"
#include "Filters/Ostrelle/OstrelleTexts.h"
#include "Include/MediaSubtypes.h"
#include "Platform/Net/Socket.h"
#include "Platform/Ui/MessageBoxService.h"

namespace {

// Owns its strings, because the presenter is given only views of them.
struct ShownBox {
  std::u16string text, caption;
};
// Guards g_boxes, which is filled on whichever thread shows a box and read by the test's thread.
std::mutex g_boxesLock;
std::vector<ShownBox> g_boxes;

// The process's message box presenter while the tests run: records every box and answers OK.
int RecordBox(std::u16string_view text, std::u16string_view caption, UINT) {
  std::lock_guard lock(g_boxesLock);
  g_boxes.push_back({std::u16string(text), std::u16string(caption)});
  return IDOK;
}

using namespace net_testing;
using Datagrams = std::vector<std::vector<BYTE>>;

constexpr int kPacketSize = 1000;
constexpr BYTE kMode = 8;  // whole frames: delivered bytes are the sender's bytes
// With 988 payload bytes in a datagram, 4000 bytes need at least five, so the datagrams at index 1
// and 2 are middle ones that a test can drop, shorten or repeat.
constexpr std::size_t kPayload = 4000;

// The sender's side of the protocol, driven by the test.
class TestSender {
 public:
  TestSender() {
    AfxSocketInit();
    EXPECT_TRUE(listener_.Create(kNetControlPort, SOCK_STREAM, "127.0.0.1"));
    EXPECT_TRUE(listener_.Listen(5));
    EXPECT_TRUE(datagrams_.Create(0, SOCK_DGRAM, "127.0.0.1"));
    EXPECT_TRUE(stranger_.Create(0, SOCK_DGRAM, "127.0.0.2"));
  }
  // Destroying a joinable std::thread ends the process, hence the join. The thread returns once a
  // receiver has connected, so each AcceptNext needs a matching connection or this waits for one.
  ~TestSender() {
    if (acceptor_.joinable()) acceptor_.join();
  }

  // Accepts the next receiver on a thread of its own and announces the video mode to it.
  void AcceptNext(BYTE mode) {
    if (acceptor_.joinable()) acceptor_.join();
    connections_.push_back(std::make_unique<CSocket>());
    // The thread keeps this pointer. The socket is held through a unique_ptr, so it stays in place
    // when a later AcceptNext makes the vector grow.
    CSocket* connection = connections_.back().get();
    acceptor_ = std::thread([this, connection, mode] {
      if (!listener_.Accept(*connection)) return;
      const tFormatAnnouncement announcement = MakeFormatAnnouncement(mode);
      connection->Send(&announcement, sizeof announcement);
    });
  }
  // Once this returns, the announcement has been sent and the accept thread no longer uses the
  // connection, so the test may use it.
  void Accepted() {
    if (acceptor_.joinable()) acceptor_.join();
  }
  // A network source loaded with `name`, connected to this sender, which announces `mode` to it.
  std::unique_ptr<ReceiverGraph> Receiver(BYTE mode, const std::u16string& name = u"127.0.0.1") {
    // Accepting has to be under way on the other thread first: building the ReceiverGraph loads
    // the source, and that waits for the announcement.
    AcceptNext(mode);
    auto receiver = std::make_unique<ReceiverGraph>(name, kPacketSize);
    Accepted();
    return receiver;
  }
  // Connections are numbered in the order of the AcceptNext calls, from 0.
  CSocket& Connection(std::size_t n) { return *connections_[n]; }

  // Mode and payload size are fixed, so a test can rebuild the expected sample from the frame
  // number alone.
  static Datagrams Cut(DWORD frame) {
    Datagrams out;
    NetPacketiser packetiser(kPacketSize);
    packetiser.Packetise(StreamSample(kMode, frame, kPayload),
                         [&](std::span<const BYTE> d) { out.emplace_back(d.begin(), d.end()); });
    return out;
  }
  // An empty vector goes out as a datagram of zero length, which UDP allows.
  void Send(const std::vector<BYTE>& datagram, bool fromStranger = false) {
    CSocket& from = fromStranger ? stranger_ : datagrams_;
    from.SendTo(datagram.data(), static_cast<int>(datagram.size()), kNetDataPort, "127.0.0.1");
  }
  void Send(const Datagrams& datagrams, bool fromStranger = false) {
    for (const auto& d : datagrams) Send(d, fromStranger);
  }

 private:
  CSocket listener_;
  CSocket datagrams_;
  CSocket stranger_;
  std::vector<std::unique_ptr<CSocket>> connections_;
  std::thread acceptor_;
};

class NetSource : public ::testing::Test {
 protected:
  // The presenter records the boxes instead of showing them, so that no test waits for a user. The
  // list is global and would otherwise still hold the boxes of the test before.
  void SetUp() override {
    ASSERT_EQ(RegisterPlugin("Ostrelle.so"), S_OK);
    ztc::ui::SetMessageBoxPresenter(RecordBox);
    std::lock_guard lock(g_boxesLock);
    g_boxes.clear();
  }
  static std::vector<ShownBox> Boxes() {
    std::lock_guard lock(g_boxesLock);
    return g_boxes;
  }
  // Waits until the newest frame delivered is the given one. Frames skipped before it do not
  // matter here; tests that care compare the whole list afterwards.
  static bool Shows(RecordingSink* sink, DWORD frame) {
    return sink->WaitFor([frame](const auto& samples) {
      const auto frames = DistinctFrames(samples);
      return !frames.empty() && frames.back() == frame;
    });
  }
  // Gives a damaged frame time to show up if it was wrongly accepted: at 30 frames a second, 150
  // ms cover about four deliveries. Without the pause the next good frame could replace it unseen.
  static void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }
  NetPortLock ports_;
};

TEST_F(NetSource, DatagramsLostReorderedDuplicatedTruncatedOrForeignAreHandled) {
  TestSender sender;
  const auto receiver = sender.Receiver(kMode);
  ASSERT_EQ(receiver->loaded, S_OK);
  ASSERT_EQ(receiver->Play(), S_OK);
  // Before a first frame is complete, empty samples are delivered.
  EXPECT_TRUE(receiver->sink->WaitFor([&](const auto&) { return receiver->sink->EmptySamples() > 0; }, 5000));

  // A good frame comes first, so that the source has something to go on delivering while the
  // damaged ones arrive.
  sender.Send(TestSender::Cut(1));
  ASSERT_TRUE(Shows(receiver->sink, 1));

  Datagrams lost = TestSender::Cut(2);
  lost.erase(lost.begin() + 2);
  sender.Send(lost);
  Settle();
  // This frame is complete and well formed; its source address is the only reason to drop it.
  sender.Send(TestSender::Cut(3), /*fromStranger=*/true);
  Settle();
  Datagrams truncated = TestSender::Cut(4);
  truncated[1].resize(300);
  sender.Send(truncated);
  Settle();
  Datagrams overclaiming = TestSender::Cut(5);
  overclaiming.back()[10] = 0x20;  // 8192 + the bytes it holds, beyond its payload
  sender.Send(overclaiming);
  Settle();
  // An empty and an oversized datagram are dropped; reception goes on.
  sender.Send(std::vector<BYTE>{});
  sender.Send(std::vector<BYTE>(kPacketSize + 200, 0x01));
  Datagrams reordered = TestSender::Cut(6);
  // The frame's first datagram now arrives last, and the frame must still be completed.
  std::reverse(reordered.begin(), reordered.end());
  sender.Send(reordered);
  ASSERT_TRUE(Shows(receiver->sink, 6));
  Datagrams duplicated = TestSender::Cut(7);
  // The middle one is repeated first, while the indices are still those of the cut. With the
  // second insertion the order becomes 0, 0, 1, 1, 2 and so on.
  duplicated.insert(duplicated.begin() + 2, duplicated[1]);
  duplicated.insert(duplicated.begin(), duplicated[0]);
  sender.Send(duplicated);
  ASSERT_TRUE(Shows(receiver->sink, 7));
  sender.Send(TestSender::Cut(8));
  ASSERT_TRUE(Shows(receiver->sink, 8));

  const auto samples = receiver->sink->Samples();
  // Frames 2 to 5 must be missing from the whole record, not just from its end, which shows that
  // none of them was delivered even for a moment.
  EXPECT_EQ(DistinctFrames(samples), (std::vector<DWORD>{1, 6, 7, 8}));
  // Each sample carries its frame number high byte first at offset 4, and the expected bytes are
  // rebuilt from that number.
  for (const auto& sample : samples)
    EXPECT_EQ(sample, StreamSample(kMode, ztc::ReadBe32(sample.data() + 4), kPayload));

  IStreamStatistics* statistics = Query<IStreamStatistics>(receiver->source, IID_IStreamStatistics);
  DWORD frames = 0, bytes = 0;
  statistics->GetFrameCount(&frames);
  statistics->GetByteCount(&bytes);
  statistics->Release();
  // The source is still running when the count is read, after the samples were copied, so it may
  // already be ahead of them.
  EXPECT_GE(frames, samples.size());
  EXPECT_GT(bytes, 0u);
}

// Frames arrive far faster than they are delivered, so the ready frame is replaced again and again
// while the streaming thread reads it. A missing lock or buffer swap would show as a sample that
// mixes two frames.
TEST_F(NetSource, FramesAreHandedOverWhole) {
  TestSender sender;
  const auto receiver = sender.Receiver(kMode);
  ASSERT_EQ(receiver->loaded, S_OK);
  ASSERT_EQ(receiver->Play(), S_OK);
  // Frames complete while the streaming thread copies: every delivered sample is one whole frame.
  for (DWORD frame = 1; frame <= 400; ++frame) {
    sender.Send(TestSender::Cut(frame));
    // 400 frames with a 2 ms pause after every fourth spread the burst over at least 200 ms, time
    // for several deliveries at 30 frames a second.
    if (frame % 4 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // No frame follows this one, so it cannot be overtaken before it is delivered.
  sender.Send(TestSender::Cut(401));
  ASSERT_TRUE(Shows(receiver->sink, 401));
  const auto samples = receiver->sink->Samples();
  // Most of the burst may be skipped, but with fewer than three different frames the comparison
  // below would prove little.
  EXPECT_GT(DistinctFrames(samples).size(), 2u);
  for (const auto& sample : samples)
    ASSERT_EQ(sample, StreamSample(kMode, ztc::ReadBe32(sample.data() + 4), kPayload));
}

TEST_F(NetSource, ASecondLoadEndsTheFirstConnectionAndReceiveThreadFirst) {
  TestSender sender;
  const auto receiver = sender.Receiver(kMode);
  ASSERT_EQ(receiver->loaded, S_OK);

  // The first accept thread has already ended, so this one can wait for the connection that the
  // second Load makes.
  sender.AcceptNext(kMode);
  IFileSourceFilter* file = Query<IFileSourceFilter>(receiver->source, IID_IFileSourceFilter);
  ASSERT_EQ(file->Load(u"127.0.0.1", nullptr), S_OK);
  file->Release();
  sender.Accepted();
  BYTE byte;
  // Receive returns 0 when the peer has closed the connection in order; it would block if the
  // first connection were still open.
  EXPECT_EQ(sender.Connection(0).Receive(&byte, 1), 0);  // the first connection is closed

  // The new receive thread has the data port.
  ASSERT_EQ(receiver->Play(), S_OK);
  sender.Send(TestSender::Cut(1));
  EXPECT_TRUE(Shows(receiver->sink, 1));
}

// No TestSender exists here, so nothing listens on the control port. The codes are Windows socket
// errors: 10061 is a refused connection, 10022 an invalid argument. The second name ends in a
// backslash, and the host is what follows the last one, so it is empty.
TEST_F(NetSource, LoadFailuresShowTheirMessageAndFail) {
  struct Case {
    std::u16string name;
    std::u16string text;
  } cases[] = {
      {u"127.0.0.1", u"Connect Failed: 10061"},      // nobody listens
      {u"C:\\streams\\", u"Connect Failed: 10022"},  // an empty host
  };
  for (const Case& c : cases) {
    ReceiverGraph receiver(c.name, kPacketSize);
    EXPECT_EQ(receiver.loaded, E_FAIL);
    const auto boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    // Boxes pile up over the cases, since only SetUp clears them; the last one belongs to this
    // case.
    EXPECT_EQ(boxes.back().text, c.text);
    EXPECT_EQ(boxes.back().caption, kOstrelleErrorCaption);
  }
}

// A sender that accepts but sends no announcement or only part of it: Load waits a bounded time and says why.
TEST_F(NetSource, LoadFailsWithItsReasonWhenTheAnnouncementDoesNotComeWhole) {
  struct Case {
    int bytes;
    bool close;
    std::u16string text;
  } cases[] = {
      {0, false, u"Connect Failed: the sender sent 0 of the 5 bytes of the stream format within 5 seconds"},
      {2, false, u"Connect Failed: the sender sent 2 of the 5 bytes of the stream format within 5 seconds"},
      {0, true,
       u"Connect Failed: the sender closed the connection after 0 of the 5 bytes of the stream format"},
      {3, true,
       u"Connect Failed: the sender closed the connection after 3 of the 5 bytes of the stream format"},
  };
  AfxSocketInit();
  // One listener serves all the cases, each with a connection of its own.
  CSocket listener;
  ASSERT_TRUE(listener.Create(kNetControlPort, SOCK_STREAM, "127.0.0.1"));
  ASSERT_TRUE(listener.Listen(5));
  for (const Case& c : cases) {
    // Keeps the sender's connection open until loading has ended. If it closed earlier, the cases
    // that should time out would report a closed connection instead.
    std::promise<void> loaded;
    std::thread sender([&, done = loaded.get_future()] {
      CSocket connection;
      if (!listener.Accept(connection)) return;
      const tFormatAnnouncement announcement = MakeFormatAnnouncement(kMode);
      // Sends only the first bytes of the announcement: with 2, the receiver still lacks 3 of the
      // 5 when its time runs out.
      if (c.bytes > 0) connection.Send(&announcement, c.bytes);
      // In the closing cases the thread returns at once, and the socket's destructor closes the
      // connection.
      if (!c.close) done.wait();
    });
    const auto start = std::chrono::steady_clock::now();
    ReceiverGraph receiver(u"127.0.0.1", kPacketSize);
    const auto waited = std::chrono::steady_clock::now() - start;
    // Must come before the join, because a sender that holds its connection open waits for it.
    loaded.set_value();
    sender.join();
    EXPECT_EQ(receiver.loaded, E_FAIL) << c.bytes << (c.close ? " then closed" : "");
    // The wait itself is 5 seconds; the rest is room for a slow machine, while a Load without a
    // time limit would still be caught.
    EXPECT_LT(waited, std::chrono::seconds(15));
    const auto boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, c.text);
    EXPECT_EQ(boxes.back().caption, kOstrelleErrorCaption);
  }
}

// Another program holds the data port: no frame could come, so Load says so and fails.
TEST_F(NetSource, LoadFailsWhenTheDataPortIsTaken) {
  TestSender sender;
  CSocket holder;
  // Takes the port before the receiver is built. The TCP connection and the announcement still go
  // through, so the failure comes from the datagram port alone.
  ASSERT_TRUE(holder.Create(kNetDataPort, SOCK_DGRAM));
  const auto receiver = sender.Receiver(kMode);
  EXPECT_EQ(receiver->loaded, E_FAIL);
  const auto boxes = Boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().text, u"Failed to open UDP port 9013: another program is using it");
  EXPECT_EQ(boxes.back().caption, kOstrelleErrorCaption);
}

// Before the first frame, and from a sender that never sends one, empty samples come at the frame rate.
TEST_F(NetSource, EmptySamplesArePacedAtTheFrameRate) {
  TestSender sender;
  const auto receiver = sender.Receiver(kMode);  // 30 frames a second
  ASSERT_EQ(receiver->loaded, S_OK);
  ASSERT_EQ(receiver->Play(), S_OK);
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // The count is taken before the clock is read again, so the measured time is never too short for
  // the samples counted.
  const long delivered = receiver->sink->EmptySamples();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A busy machine may deliver late, so the lower bound asks only for some samples. The upper one
  // allows 30 a second and 3 more, for those sent before the clock was started: 33 for exactly one
  // second.
  EXPECT_GT(delivered, 0);
  EXPECT_LE(delivered, static_cast<long>(30 * seconds) + 3);
}

// The time scale multiplies every time stamp, of empty samples and frames alike.
TEST_F(NetSource, TimeScaleMultipliesTheTimeStamps) {
  TestSender sender;
  const auto receiver = sender.Receiver(kMode);
  ASSERT_EQ(receiver->loaded, S_OK);
  IStreamSourceControl* control = Query<IStreamSourceControl>(receiver->source, IID_IStreamSourceControl);
  // Set before the graph runs, so that the first sample is already scaled.
  filters_testing::SetTimeScaleFromDefault(control, 3);
  control->Release();

  // The test needs time stamps as well as data, so it connects the source to a sink of its own.
  filters_testing::RecordingSink* timed = filters_testing::RecordingSink::Make();
  receiver->graph.builder->AddFilter(receiver->source, u"network source");
  receiver->graph.builder->AddFilter(timed, u"timed sink");
  IPin* out = FirstPin(receiver->source);
  ASSERT_EQ(receiver->graph.Connect(out, timed->InputPin()), S_OK);
  out->Release();
  ASSERT_EQ(receiver->graph.control->Run(), S_OK);
  // Waits for three samples before any frame is sent, so that the record starts with empty ones;
  // waiting for twelve afterwards leaves room for the frame among them.
  ASSERT_TRUE(timed->WaitForSamples(3));
  sender.Send(TestSender::Cut(1));
  ASSERT_TRUE(timed->WaitForSamples(12));
  // Stopped before the record is read, so that it no longer grows.
  receiver->graph.control->Stop();
  const auto samples = timed->Samples();
  bool frameSeen = false;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    frameSeen = frameSeen || !samples[i].data.empty();
    // Times count units of 100 ns, so 166833 is about 16.7 ms. With a scale of 3, sample 2 starts
    // at 6 x 166833 = 1000998 and stops at 1501497, where sample 3 starts.
    EXPECT_EQ(samples[i].start, static_cast<REFERENCE_TIME>(3 * i) * 166833) << i;
    EXPECT_EQ(samples[i].stop, samples[i].start + 3 * 166833) << i;
  }
  // Without this the loop could pass on empty samples alone.
  EXPECT_TRUE(frameSeen);
  // The graph lets go of the sink before the test gives up its own reference.
  receiver->graph.builder->RemoveFilter(timed);
  timed->Release();
}

TEST_F(NetSource, ReportsTheLoadedNameModeAndKind) {
  TestSender sender;
  const auto receiver = sender.Receiver(3, u"C:\\clips\\127.0.0.1.asf");
  ASSERT_EQ(receiver->loaded, S_OK);
  EXPECT_EQ(receiver->VideoMode(), 3);
  IStreamSourceControl* control = Query<IStreamSourceControl>(receiver->source, IID_IStreamSourceControl);
  int kind = -1;
  control->GetFileKind(&kind);
  EXPECT_EQ(kind, 0);
  control->Release();
  IFileSourceFilter* file = Query<IFileSourceFilter>(receiver->source, IID_IFileSourceFilter);
  LPOLESTR name = nullptr;
  AM_MEDIA_TYPE type{};
  ASSERT_EQ(file->GetCurFile(&name, &type), S_OK);
  EXPECT_EQ(std::u16string(name), u"C:\\clips\\127.0.0.1.asf");
  // GetCurFile hands over a copy from the COM task allocator, which the caller has to free.
  CoTaskMemFree(name);
  EXPECT_EQ(type.subtype, MEDIASUBTYPE_J2kCompressed);
  // An assertion, because the cast below reads the format block as a VIDEOINFOHEADER2.
  ASSERT_EQ(type.formattype, FORMAT_VideoInfo2);
  // The whole stored block is handed out, including the zero bytes after the header.
  EXPECT_EQ(type.cbFormat, 152u);
  EXPECT_EQ(reinterpret_cast<VIDEOINFOHEADER2*>(type.pbFormat)->bmiHeader.biHeight, 540);
  FreeMediaType(type);
  EXPECT_EQ(file->GetCurFile(nullptr, nullptr), E_POINTER);
  file->Release();
}

}  // namespace
