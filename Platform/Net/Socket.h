#pragma once
// CAsyncSocket and CSocket: the class library's sockets, blocking, over POSIX sockets.
//
// Every call that waits (Accept, Connect, Send, Receive, SendTo, ReceiveFrom) can be cancelled from another
// thread by CancelBlockingCall, and then fails with WSAEINTR. A cancel that comes while no call waits is kept
// for the next call that would wait, so that a cancel just before a call starts is not lost. Close cancels a
// waiting call and waits for it to return before the socket goes. A datagram longer than the buffer fills the
// buffer and fails with WSAEMSGSIZE, as Winsock does. Failures return FALSE or SOCKET_ERROR with the Winsock
// error in GetLastError.

#include <condition_variable>
#include <mutex>
#include <string>

#include "Platform/Net/Winsock.h"

// Notification masks of the class library's Create (accepted, not used: every socket here blocks).
inline constexpr long FD_READ = 0x01;
inline constexpr long FD_WRITE = 0x02;
inline constexpr long FD_OOB = 0x04;
inline constexpr long FD_ACCEPT = 0x08;
inline constexpr long FD_CONNECT = 0x10;
inline constexpr long FD_CLOSE = 0x20;

class CAsyncSocket {
 public:
  CAsyncSocket() = default;
  CAsyncSocket(const CAsyncSocket&) = delete;
  CAsyncSocket& operator=(const CAsyncSocket&) = delete;
  virtual ~CAsyncSocket();

  // A socket of the type (SOCK_STREAM or SOCK_DGRAM) bound to port (0: any) on address (null: any).
  BOOL Create(UINT port = 0, int type = SOCK_STREAM, LPCSTR address = nullptr);
  // The class library's form with the notifications wanted; sockets here are blocking, events is not used.
  BOOL Create(UINT port, int type, long events, LPCSTR address) {
    (void)events;
    return Create(port, type, address);
  }
  BOOL Bind(UINT port, LPCSTR address = nullptr);
  BOOL Listen(int backlog = 5);
  // Takes the next connection into connected (which must hold no socket).
  BOOL Accept(CAsyncSocket& connected, SOCKADDR* address = nullptr, int* addressLength = nullptr);
  // host: dotted IPv4 text or a host name; a host that does not resolve fails with WSAEINVAL.
  BOOL Connect(LPCSTR host, UINT port);
  BOOL Connect(const SOCKADDR* address, int addressLength);
  // Stream sockets: Send sends all bytes before it returns. Receive returns the bytes read, 0 when the peer
  // closed the connection.
  int Send(const void* buffer, int length, int flags = 0);
  int Receive(void* buffer, int length, int flags = 0);
  int SendTo(const void* buffer, int length, UINT port, LPCSTR host, int flags = 0);
  int SendTo(const void* buffer, int length, const SOCKADDR* address, int addressLength, int flags = 0);
  int ReceiveFrom(void* buffer, int length, std::string& address, UINT& port, int flags = 0);
  int ReceiveFrom(void* buffer, int length, SOCKADDR* address, int* addressLength, int flags = 0);
  BOOL SetSockOpt(int optionName, const void* value, int valueLength, int level = SOL_SOCKET);
  BOOL GetSockOpt(int optionName, void* value, int* valueLength, int level = SOL_SOCKET);
  BOOL GetPeerName(std::string& address, UINT& port);
  BOOL GetPeerName(SOCKADDR* address, int* addressLength);
  BOOL GetSockName(std::string& address, UINT& port);
  BOOL GetSockName(SOCKADDR* address, int* addressLength);
  BOOL ShutDown(int how = SHUT_WR);
  void Close();

  void CancelBlockingCall();
  static int GetLastError();

  SOCKET m_hSocket = INVALID_SOCKET;

 protected:
  bool Busy();  // a call waits now

 private:
  enum class Wait { kDone, kCancelled, kTimedOut, kFailed };
  // Waits until fd is ready for events or a cancel comes; caller counts itself in calls_.
  Wait WaitFor(short events, int timeoutMs);
  bool Enter();  // false when there is no socket
  void Leave();
  int Fd() const { return static_cast<int>(m_hSocket); }

  std::mutex mutex_;  // guards calls_, pendingCancel_ and the cancel pipe; held only briefly
  std::condition_variable idle_;
  int calls_ = 0;
  bool pendingCancel_ = false;
  int cancelRead_ = -1;
  int cancelWrite_ = -1;
  int type_ = 0;  // SOCK_STREAM or SOCK_DGRAM
  int receiveTimeoutMs_ = -1;
  int sendTimeoutMs_ = -1;
};

class CSocket : public CAsyncSocket {
 public:
  BOOL IsBlocking();
};

// The sockets library of the class library, for the calling thread: WSAStartup(2.2) the first time on
// each thread.
BOOL AfxSocketInit(WSADATA* data = nullptr);
