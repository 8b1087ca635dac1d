// The network sender in one process, receivers in another, on the loopback.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>

#include "Filters/Common/NetFrameReassembler.h"
#include "Filters/Nasprel/tests/ChildProcess.h"
#include "Filters/Nasprel/tests/NetPortLock.h"
#include "Filters/Nasprel/tests/NetTestGraph.h"
#include "Filters/Nasprel/tests/NetTestSamples.h"
#include "Platform/Net/Socket.h"

namespace {

using namespace net_testing;

// Passed to the sender process on its command line and to the receivers here, since both ends must
// cut and join frames by the same size.
constexpr int kPacketSize = 16334;

// The sample as the receiver delivers it: field-based modes get their field ids rewritten on the way.
bool SameFrame(std::vector<BYTE> expected, std::vector<BYTE> got, BYTE mode) {
  // At least 16 bytes are needed before the word count at offset 12 can be read below.
  if (expected.size() != got.size() || got.size() < 16) return false;
  if (mode == 0 || mode == 1 || mode == 3) {
    // Byte 3 holds the field id of the first header. The parameters are copies, so it can be
    // blanked on both sides and the rest compared exactly.
    expected[3] = got[3] = 0;
    if (mode == 3) {
      // The second field's header follows the first header's 16 bytes and its payload of 4-byte
      // words: a count of 100 puts it at 16 + 400 = 416 and its id at 419. The offset comes from
      // the expected sample, whose count is known to be good; a differing count in the received
      // one still fails the comparison.
      const std::size_t second = 16 + 4 * ztc::ReadBe32(expected.data() + 12);
      expected[second + 3] = got[second + 3] = 0;
    }
  }
  return expected == got;
}

// Drives the helper program by lines of text. Running must come first, as it consumes the greeting
// that a later ReadLine would otherwise take for its answer. After that "go" starts the samples,
// "count" is answered by "sent N", and "stop" by "stopped" and the end of the process.
class SenderProcess {
 public:
  SenderProcess(BYTE mode, int frames, std::size_t payload, int intervalMs,
                const std::string& streamFile = {})
      : child_((ztc::testing::BinaryDir() / "nasprel_test_sender").string(),
               Arguments(mode, frames, payload, intervalMs, streamFile)) {}
  bool Running() { return child_.Started() && child_.ReadLine() == "running"; }
  void Go() { child_.Send("go"); }
  DWORD SamplesSent() {
    child_.Send("count");
    const std::string line = child_.ReadLine();
    // "sent 12" gives 12; an answer without the prefix, such as the empty line of a child that has
    // ended, gives 0.
    return line.rfind("sent ", 0) == 0 ? static_cast<DWORD>(std::stoul(line.substr(5))) : 0;
  }
  bool WaitSent(DWORD count) {
    // 400 tries 25 ms apart, so it gives up after about ten seconds plus the time of the
    // exchanges.
    for (int i = 0; i < 400; ++i) {
      if (SamplesSent() >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }
  // Stops the graph; the process's exit status.
  int Stop() {
    child_.Send("stop");
    EXPECT_EQ(child_.ReadLine(), "stopped");
    // A successful Wait also keeps the ChildProcess destructor from killing the child.
    return child_.Wait();
  }

 private:
  // Static because it runs in the initializer of child_, before the object is complete. The helper
  // takes its arguments by position, so the packet size comes before the optional file name.
  static std::vector<std::string> Arguments(BYTE mode, int frames, std::size_t payload, int intervalMs,
                                            const std::string& streamFile) {
    std::vector<std::string> arguments = {std::to_string(mode), std::to_string(frames),
                                          std::to_string(payload), std::to_string(intervalMs),
                                          std::to_string(kPacketSize)};
    if (!streamFile.empty()) arguments.push_back(streamFile);
    return arguments;
  }
  ChildProcess child_;
};

class NetStream : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RegisterPlugin("Nasprel.so"), S_OK);
    ASSERT_EQ(RegisterPlugin("Ostrelle.so"), S_OK);
    AfxSocketInit();
  }
  // Held here on behalf of the sender process too, which lives within the test body.
  NetPortLock ports_;
};

TEST_F(NetStream, AStreamArrivesFrameForFrameWithTheAnnouncedVideoMode) {
  // SameFrame compares mode 8 byte for byte, blanks two field ids for mode 3 and one for mode 0.
  for (const BYTE mode : {BYTE{8}, BYTE{3}, BYTE{0}}) {
    SCOPED_TRACE(static_cast<int>(mode));
    constexpr int kFrames = 8;
    SenderProcess sender(mode, kFrames, 40000, 120);
    ASSERT_TRUE(sender.Running());
    {
      // The receiver is gone at the end of this block, before the sender is told to stop.
      ReceiverGraph receiver(u"127.0.0.1", kPacketSize);
      ASSERT_EQ(receiver.loaded, S_OK);
      EXPECT_EQ(receiver.VideoMode(), mode);
      ASSERT_EQ(receiver.Play(), S_OK);
      VIDEOINFOHEADER2 format;
      const CMediaType connected = receiver.sink->ConnectedType();
      std::memcpy(&format, connected.Format(), sizeof format);
      EXPECT_EQ(format.bmiHeader.biHeight, HeightOfMode(mode));

      // Sent after Play, so that frame 1 finds a running receiver; the comparison with 1 to 8
      // below allows no gap at the start.
      sender.Go();
      EXPECT_TRUE(receiver.sink->WaitFor([](const auto& samples) {
        const auto frames = DistinctFrames(samples);
        return !frames.empty() && frames.back() == kFrames;
      }));
      const auto samples = receiver.sink->Samples();
      std::vector<DWORD> expectedFrames;
      for (DWORD k = 1; k <= kFrames; ++k) expectedFrames.push_back(k);
      EXPECT_EQ(DistinctFrames(samples), expectedFrames);
      for (const auto& sample : samples) {
        // The big-endian frame number at offset 4 tells which sample to rebuild, so repeated
        // frames are checked as well.
        const DWORD frame = ztc::ReadBe32(sample.data() + 4);
        EXPECT_TRUE(SameFrame(StreamSample(mode, frame, 40000), sample, mode)) << frame;
      }
    }
    EXPECT_EQ(sender.Stop(), 0);
  }
}

TEST_F(NetStream, AStreamFilePlayedIntoTheSenderArrivesRecordForRecord) {
  ASSERT_EQ(RegisterPlugin("Corrasin.so"), S_OK);
  constexpr BYTE kMode = 8;
  constexpr DWORD kFrames = 6;
  // The file starts with four letters, three zero bytes and the mode. Each record is "SMPL", a
  // big-endian length and the sample; a length of 20000 would be stored as 00 00 4E 20.
  std::vector<BYTE> file = {'D', 'U', 'M', 'P', 0, 0, 0, kMode};
  for (DWORD k = 1; k <= kFrames; ++k) {
    const std::vector<BYTE> sample = StreamSample(kMode, k, 20000);
    BYTE record[8] = {'S', 'M', 'P', 'L'};
    ztc::WriteBe32(record + 4, static_cast<DWORD>(sample.size()));
    file.insert(file.end(), record, record + 8);
    file.insert(file.end(), sample.begin(), sample.end());
  }
  const std::string path = (ztc::testing::WorkDir() / "stream.bin").string();
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the sender process starts.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

  // The three zeros fill the positions before the packet size and the path.
  SenderProcess sender(kMode, 0, 0, 0, path);
  ASSERT_TRUE(sender.Running());
  {
    ReceiverGraph receiver(u"127.0.0.1", kPacketSize);
    ASSERT_EQ(receiver.loaded, S_OK);
    EXPECT_EQ(receiver.VideoMode(), kMode);
    ASSERT_EQ(receiver.Play(), S_OK);
    // The file source loops: every record comes round again until each has arrived.
    EXPECT_TRUE(receiver.sink->WaitFor([](const auto& samples) {
      // The receiver may join in the middle of a round, so the numbers are gathered as a set and
      // their order is not tested.
      std::set<DWORD> seen;
      for (const auto& s : samples) seen.insert(ztc::ReadBe32(s.data() + 4));
      return seen.size() == kFrames;
    }));
    for (const auto& sample : receiver.sink->Samples())
      EXPECT_EQ(sample, StreamSample(kMode, ztc::ReadBe32(sample.data() + 4), 20000));
  }
  EXPECT_EQ(sender.Stop(), 0);
}

// A receiver of the protocol bound to one loopback address, as a host of its own would be.
class ProtocolReceiver {
 public:
  explicit ProtocolReceiver(const std::string& address) : address_(address) {}

  // Connects and reads the announcement; its video mode, or -1 when the sender closed without one.
  int Connect() {
    // Bound to the receiver's own address, which lets several receivers in one process share the
    // data port number. It is done before connecting, so datagrams that come early wait in the
    // socket.
    if (!datagrams_.Create(kNetDataPort, SOCK_DGRAM, address_.c_str())) return -2;
    const int timeout = 10000;
    datagrams_.SetSockOpt(SO_RCVTIMEO, &timeout, sizeof timeout);
    const int buffer = 4 << 20;
    datagrams_.SetSockOpt(SO_RCVBUF, &buffer, sizeof buffer);
    // The control socket uses the same address, so the sender sees the connection come from where
    // the datagrams are awaited.
    if (!control_.Create(0, SOCK_STREAM, address_.c_str()) || !control_.Connect("127.0.0.1", kNetControlPort))
      return -3;
    BYTE announcement[5];
    int got = 0;
    while (got < 5) {
      const int n = control_.Receive(announcement + got, 5 - got);
      if (n <= 0) return -1;
      got += n;
    }
    return announcement[0];
  }

  // Receives until `frames` frames completed or nothing arrives for a while.
  void Receive(BYTE mode, std::size_t frames) {
    NetFrameReassembler reassembler(kPacketSize, mode);
    std::vector<BYTE> buffer(kPacketSize + 1);
    while (completed_.size() < frames) {
      const int n = datagrams_.ReceiveFrom(buffer.data(), static_cast<int>(buffer.size()), nullptr, nullptr);
      // A time-out leaves completed_ short, which the test sees in its size.
      if (n <= 0) break;
      if (reassembler.Accept(std::span<const BYTE>(buffer.data(), static_cast<std::size_t>(n))) ==
          eDatagramResult::FrameCompleted) {
        reassembler.WithReadyFrame([&](std::span<BYTE> f) { completed_.emplace_back(f.begin(), f.end()); });
      }
    }
  }

  // Returns a reference without a lock: read it after the thread that runs Receive has been
  // joined.
  const std::vector<std::vector<BYTE>>& Completed() const { return completed_; }
  void Close() {
    control_.Close();
    datagrams_.Close();
  }

 private:
  std::string address_;
  CSocket control_;
  CSocket datagrams_;
  std::vector<std::vector<BYTE>> completed_;
};

TEST_F(NetStream, FiveReceiversGetTheStreamAtOnceAndASixthIsRefused) {
  constexpr BYTE kMode = 6;
  constexpr int kFrames = 6;
  SenderProcess sender(kMode, kFrames, 50000, 20);
  ASSERT_TRUE(sender.Running());
  std::vector<std::unique_ptr<ProtocolReceiver>> receivers;
  for (int i = 0; i < 5; ++i) {
    receivers.push_back(std::make_unique<ProtocolReceiver>("127.0.0." + std::to_string(2 + i)));
    ASSERT_EQ(receivers.back()->Connect(), kMode) << i;
  }
  ProtocolReceiver sixth("127.0.0.7");
  EXPECT_EQ(sixth.Connect(), -1);  // accepted and closed at once, without an announcement
  sixth.Close();

  std::vector<std::thread> threads;
  // A thread that is slow to start loses nothing at once, as its socket has been bound since
  // Connect and queues what arrives.
  for (auto& r : receivers) threads.emplace_back([&r] { r->Receive(kMode, kFrames); });
  sender.Go();
  for (auto& t : threads) t.join();
  for (std::size_t i = 0; i < receivers.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(receivers[i]->Completed().size(), static_cast<std::size_t>(kFrames));
    for (int k = 0; k < kFrames; ++k)
      EXPECT_EQ(receivers[i]->Completed()[static_cast<std::size_t>(k)],
                StreamSample(kMode, static_cast<DWORD>(k + 1), 50000));
  }
  EXPECT_TRUE(sender.WaitSent(kFrames));
  for (auto& r : receivers) r->Close();
  EXPECT_EQ(sender.Stop(), 0);
}

}  // namespace
