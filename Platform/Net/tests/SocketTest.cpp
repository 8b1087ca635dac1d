/*
 * Exercises the socket classes and the Winsock layer against real loopback sockets, checking both
 * results and the error number left behind. Tests using the fixture run between one WSAStartup and
 * its WSACleanup, while the first test manages the start-up count itself. Listening and receiving
 * sockets bind port 0 and the tests ask for the port they got, so no fixed number is needed. Where
 * a call blocks, a second thread runs it and is joined before its results are read.
 */
#include "Platform/Net/Socket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

class Sockets : public ::testing::Test {
 protected:
  // Each start-up is paired with the cleanup in TearDown, which brings the count back to where it
  // was; the test without the fixture relies on finding it at zero.
  void SetUp() override { ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data_), 0); }
  void TearDown() override { WSACleanup(); }

  static UINT PortOf(CAsyncSocket& socket) {
    std::string address;
    UINT port = 0;
    // Asks the bound socket for its port, which is how a test learns what Create(0, ...) was
    // given.
    EXPECT_TRUE(socket.GetSockName(address, port));
    return port;
  }

  WSADATA data_{};
};

// Uses no fixture because it needs the library not yet started. The refused cleanup and the
// refused version 1.0 both leave the count alone, so AfxSocketInit is what makes the second Create
// work, and the last WSACleanup undoes it.
TEST(Winsock, SocketsNeedTheLibraryStarted) {
  CSocket socket;
  EXPECT_FALSE(socket.Create(0, SOCK_DGRAM));
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
  EXPECT_EQ(WSAStartup(MAKEWORD(1, 0), nullptr), WSAVERNOTSUPPORTED);
  EXPECT_TRUE(AfxSocketInit());
  EXPECT_TRUE(socket.Create(0, SOCK_DGRAM));
  socket.Close();
  EXPECT_EQ(WSACleanup(), 0);
}

TEST_F(Sockets, TcpAnnouncementAndTheErrorsAConnectionReports) {
  CSocket listener;
  ASSERT_TRUE(listener.Create(0, SOCK_STREAM, "127.0.0.1"));
  ASSERT_TRUE(listener.Listen(5));
  const UINT port = PortOf(listener);

  CSocket accepted;
  // Accept waits for a client, so it runs beside the Connect below. The lambda writes to accepted
  // by reference, and the main thread leaves that socket alone until the join.
  std::thread server([&] {
    SOCKADDR_IN peer{};
    int length = sizeof peer;
    ASSERT_TRUE(listener.Accept(accepted, reinterpret_cast<SOCKADDR*>(&peer), &length));
    EXPECT_EQ(ztc::net::AddressText(peer.sin_addr), "127.0.0.1");
    const BYTE announcement[5] = {3, 0, 0, 0, 0};
    EXPECT_EQ(accepted.Send(announcement, 5), 5);
  });
  CSocket client;
  ASSERT_TRUE(client.Create());
  const BOOL dontLinger = TRUE;
  ASSERT_TRUE(client.SetSockOpt(SO_DONTLINGER, &dontLinger, sizeof dontLinger));
  ASSERT_TRUE(client.Connect("localhost", port));
  BYTE received[5] = {};
  // Asks for exactly the five bytes the server sends in one call.
  EXPECT_EQ(client.Receive(received, 5), 5);
  EXPECT_EQ(received[0], 3);
  server.join();
  std::string peer;
  UINT peerPort = 0;
  ASSERT_TRUE(client.GetPeerName(peer, peerPort));
  EXPECT_EQ(peer, "127.0.0.1");
  EXPECT_EQ(peerPort, port);

  // An orderly close reads as 0 bytes; a reset as WSAECONNRESET.
  accepted.Close();
  EXPECT_EQ(client.Receive(received, 5), 0);
  client.Close();
  CSocket second;
  std::thread resetter([&] {
    CSocket peerSide;
    ASSERT_TRUE(listener.Accept(peerSide));
    const unsigned short abortive[2] = {1, 0};  // linger on, zero time: close resets
    EXPECT_TRUE(peerSide.SetSockOpt(SO_LINGER, abortive, sizeof abortive));
    BYTE one = 0;
    // Waiting for the client's byte keeps the connection open until its Send has gone through.
    // peerSide then goes out of scope, and with the linger setting above that ends in a reset.
    EXPECT_EQ(peerSide.Receive(&one, 1), 1);
  });
  ASSERT_TRUE(second.Create());
  ASSERT_TRUE(second.Connect("127.0.0.1", port));
  EXPECT_EQ(second.Send("x", 1), 1);
  // The join puts the reset before the Receive, which must fail rather than return 0 as the
  // orderly close did.
  resetter.join();
  EXPECT_EQ(second.Receive(received, 5), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);

  // Nothing listening; no host at all.
  listener.Close();
  CSocket refused;
  ASSERT_TRUE(refused.Create());
  // The listener is closed by now, so nothing answers on its former port and the connection is
  // refused.
  EXPECT_FALSE(refused.Connect("127.0.0.1", port));
  EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
  EXPECT_FALSE(refused.Connect("", port));
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

TEST_F(Sockets, DatagramsCarryTheirSourceAndALongOneIsReported) {
  CSocket receiver, sender;
  ASSERT_TRUE(receiver.Create(0, SOCK_DGRAM, "127.0.0.1"));
  const int bufferSize = 0x20000;
  ASSERT_TRUE(receiver.SetSockOpt(SO_RCVBUF, &bufferSize, sizeof bufferSize));
  int size = 0, length = sizeof size;
  ASSERT_TRUE(receiver.GetSockOpt(SO_RCVBUF, &size, &length));
  // The system may grant more than was asked for, so only the lower bound is checked.
  EXPECT_GE(size, bufferSize);
  ASSERT_TRUE(sender.Create(0, SOCK_DGRAM));
  const int sendBuffer = 64535;
  ASSERT_TRUE(sender.SetSockOpt(SO_SNDBUF, &sendBuffer, sizeof sendBuffer));
  const UINT port = PortOf(receiver);
  // The sender also has its port from Create, before it sends anything, so it can be compared with
  // the source the receiver reports.
  const UINT senderPort = PortOf(sender);

  char datagram[1000];
  // The values repeat every 256 bytes, so the start of the datagram can be told from its end: the
  // last 501 bytes begin at index 499 with 243, the first with 0.
  for (int i = 0; i < 1000; ++i) datagram[i] = static_cast<char>(i);
  ASSERT_EQ(sender.SendTo(datagram, 1000, port, "127.0.0.1"), 1000);
  ASSERT_EQ(sender.SendTo(datagram, 100, port, "127.0.0.1"), 100);

  // Longer than the buffer: the buffer holds its start, the call fails with WSAEMSGSIZE.
  char buffer[501] = {};
  std::string from;
  UINT fromPort = 0;
  EXPECT_EQ(receiver.ReceiveFrom(buffer, 501, from, fromPort), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
  EXPECT_EQ(std::memcmp(buffer, datagram, 501), 0);
  // The next datagram comes whole, with where it came from.
  EXPECT_EQ(receiver.ReceiveFrom(buffer, 501, from, fromPort), 100);
  EXPECT_EQ(from, "127.0.0.1");
  EXPECT_EQ(fromPort, senderPort);

  // A port in use.
  CSocket clash;
  // The receiver still holds this port. The failed Create must also leave the handle at
  // INVALID_SOCKET.
  EXPECT_FALSE(clash.Create(port, SOCK_DGRAM, "127.0.0.1"));
  EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
  EXPECT_EQ(clash.m_hSocket, INVALID_SOCKET);
}

TEST_F(Sockets, BlockingCallsAreCancelledFromAnotherThread) {
  CSocket receiver;
  ASSERT_TRUE(receiver.Create(0, SOCK_DGRAM, "127.0.0.1"));
  std::atomic<int> result{0}, error{0};
  std::thread blocked([&] {
    char buffer[16];
    std::string from;
    UINT port = 0;
    result = receiver.ReceiveFrom(buffer, sizeof buffer, from, port);
    // Read inside the blocked thread, because the last error belongs to the thread whose call
    // failed.
    error = WSAGetLastError();
  });
  while (!receiver.IsBlocking()) std::this_thread::yield();
  // Sent only once IsBlocking reports true, so this covers a cancel that arrives while the receive
  // is under way.
  receiver.CancelBlockingCall();
  blocked.join();
  EXPECT_EQ(result, SOCKET_ERROR);
  EXPECT_EQ(error, WSAEINTR);

  // A cancel just before the call starts is not lost.
  CSocket listener;
  ASSERT_TRUE(listener.Create(0, SOCK_STREAM, "127.0.0.1"));
  ASSERT_TRUE(listener.Listen(5));
  // No call is waiting yet, so the cancel has to be remembered and end the next Accept.
  listener.CancelBlockingCall();
  CSocket connection;
  EXPECT_FALSE(listener.Accept(connection));
  EXPECT_EQ(WSAGetLastError(), WSAEINTR);

  // Close while another thread waits: the wait ends, then the socket goes.
  std::thread accepting([&] {
    CSocket other;
    EXPECT_FALSE(listener.Accept(other));
    EXPECT_EQ(WSAGetLastError(), WSAEINTR);
  });
  while (!listener.IsBlocking()) std::this_thread::yield();
  // The waiting Accept must come back with WSAEINTR, and the handle is checked only after the
  // join.
  listener.Close();
  accepting.join();
  EXPECT_EQ(listener.m_hSocket, INVALID_SOCKET);
}

TEST_F(Sockets, OptionsTheFiltersSet) {
  CSocket tcp;
  ASSERT_TRUE(tcp.Create());
  const BOOL on = TRUE;
  EXPECT_TRUE(tcp.SetSockOpt(SO_REUSEADDR, &on, sizeof on));
  EXPECT_TRUE(tcp.SetSockOpt(TCP_NODELAY, &on, sizeof on, IPPROTO_TCP));
  EXPECT_TRUE(tcp.SetSockOpt(SO_DONTLINGER, &on, sizeof on));
  BOOL value = FALSE;
  int length = sizeof value;
  EXPECT_TRUE(tcp.GetSockOpt(SO_DONTLINGER, &value, &length));
  // SO_DONTLINGER is the inverse of lingering: TRUE reads back when SO_LINGER is off.
  EXPECT_EQ(value, TRUE);
  EXPECT_TRUE(tcp.GetSockOpt(TCP_NODELAY, &value, &length, IPPROTO_TCP));
  // Only non-zero is required, since the system need not return the same number that was set.
  EXPECT_NE(value, 0);
  const int timeoutMs = 50;
  EXPECT_TRUE(tcp.SetSockOpt(SO_RCVTIMEO, &timeoutMs, sizeof timeoutMs));
  EXPECT_FALSE(tcp.SetSockOpt(12345, &on, sizeof on));
  // An option number the system does not know comes back as ENOPROTOOPT, which
  // WinsockErrorFromErrno turns into this.
  EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);

  CSocket udp;
  ASSERT_TRUE(udp.Create(0, SOCK_DGRAM, "127.0.0.1"));
  EXPECT_TRUE(udp.SetSockOpt(SO_RCVTIMEO, &timeoutMs, sizeof timeoutMs));
  char buffer[4];
  EXPECT_EQ(udp.Receive(buffer, sizeof buffer), SOCKET_ERROR);
  // Nothing is sent to this socket, so the 50 ms run out. A plain EAGAIN would map to
  // WSAEWOULDBLOCK on Linux, so the expected number shows that a time-out is reported as its own
  // error.
  EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
}

// WSAPoll tells which of several sockets has something to read: a pending connection, a datagram, a
// connection its peer closed; with nothing there it times out.
TEST_F(Sockets, PollReportsTheSocketsThatAreReady) {
  CSocket listener, udp;
  ASSERT_TRUE(listener.Create(0, SOCK_STREAM, "127.0.0.1"));
  ASSERT_TRUE(listener.Listen(5));
  ASSERT_TRUE(udp.Create(0, SOCK_DGRAM, "127.0.0.1"));
  WSAPOLLFD fds[2] = {{listener.m_hSocket, POLLRDNORM, 0}, {udp.m_hSocket, POLLRDNORM, 0}};
  // Neither socket has anything to read, so the 10 ms pass and the result is 0.
  EXPECT_EQ(WSAPoll(fds, 2, 10), 0);

  CSocket client, sender;
  ASSERT_TRUE(client.Create());
  ASSERT_TRUE(client.Connect("127.0.0.1", PortOf(listener)));
  ASSERT_TRUE(sender.Create(0, SOCK_DGRAM, "127.0.0.1"));
  ASSERT_EQ(sender.SendTo("x", 1, PortOf(udp), "127.0.0.1"), 1);
  // The connection and the datagram were both made before this call, so one poll counts both
  // sockets.
  EXPECT_EQ(WSAPoll(fds, 2, 1000), 2);
  EXPECT_TRUE(fds[0].revents & POLLRDNORM);
  EXPECT_TRUE(fds[1].revents & POLLRDNORM);

  CSocket accepted;
  ASSERT_TRUE(listener.Accept(accepted));
  WSAPOLLFD connection = {accepted.m_hSocket, POLLRDNORM, 0};
  EXPECT_EQ(WSAPoll(&connection, 1, 10), 0);
  client.Close();
  // The end of the stream counts as readable, though the Receive below gets 0 bytes.
  EXPECT_EQ(WSAPoll(&connection, 1, 1000), 1);
  char byte;
  EXPECT_EQ(accepted.Receive(&byte, 1), 0);
  // A null array with a count of 1 is turned down before anything is polled.
  EXPECT_EQ(WSAPoll(nullptr, 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
}

}  // namespace

namespace {

TEST_F(Sockets, AListenerTakesItsPortAgainWhileClosedConnectionsWaitButNeverTwice) {
  CSocket listener;
  ASSERT_TRUE(listener.Create(0, SOCK_STREAM, "127.0.0.1"));
  ASSERT_TRUE(listener.Listen(5));
  const UINT port = PortOf(listener);
  CSocket client, accepted;
  ASSERT_TRUE(client.Create());
  ASSERT_TRUE(client.Connect("127.0.0.1", port));
  ASSERT_TRUE(listener.Accept(accepted));
  // The server side closes first, so its end of the connection waits in TIME_WAIT on the port.
  accepted.Close();
  listener.Close();
  BYTE byte;
  // Reading 0 shows that the server's close has arrived. Closing the client then completes the
  // shutdown, which is what puts the server's end into TIME_WAIT.
  EXPECT_EQ(client.Receive(&byte, 1), 0);
  client.Close();

  CSocket again;
  ASSERT_TRUE(again.Create(port, SOCK_STREAM, "127.0.0.1"));
  ASSERT_TRUE(again.Listen(5));
  CSocket second;
  // The clash may show up in Create or only in Listen, so the pair must fail as a whole; && stops
  // at the first failure, leaving its error to be checked.
  EXPECT_FALSE(second.Create(port, SOCK_STREAM, "127.0.0.1") && second.Listen(5));
  EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
}

}  // namespace
