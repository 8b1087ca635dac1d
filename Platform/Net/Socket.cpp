/*
 * Gives blocking Winsock-style socket calls on top of non-blocking Linux sockets. Accept and the
 * send and receive loops try the system call first and, if it would block, wait in WaitFor on the
 * socket and a private pipe before trying again; Connect waits the same way but then asks for the
 * outcome. Enter and Leave count the calls in progress under mutex_, and Close keeps the
 * descriptors open until that count is zero. A cancel sets a flag and writes to the pipe. Failures
 * are left in the Winsock last error.
 */
#include "Platform/Net/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Platform/Net/WinsockState.h"

namespace {

int Fail(int error) {
  WSASetLastError(error);
  return SOCKET_ERROR;
}

BOOL FailBool(int error) {
  WSASetLastError(error);
  return FALSE;
}

// Call this straight after the failed system call, before anything else can change errno.
int FailErrno() {
  return Fail(ztc::net::WinsockErrorFromErrno(errno));
}

bool WouldBlock(int error) {
  return error == EAGAIN || error == EWOULDBLOCK;
}

// host as an IPv4 address: dotted text, else a name that resolves; empty and unresolvable hosts fail.
bool Resolve(LPCSTR host, UINT port, sockaddr_in& address) {
  // Family and port are filled in before the host is looked at, so the address is complete only
  // when the result is true.
  std::memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (!host || !*host) return false;
  if (inet_pton(AF_INET, host, &address.sin_addr) == 1) return true;
  addrinfo hints{};
  // Asking for IPv4 only is what makes the cast to sockaddr_in below valid.
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return false;
  // Takes the first result, and copies it out before the list is freed.
  address.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

}  // namespace

// Close returns at once if the socket is already closed, so an earlier Close does no harm here.
CAsyncSocket::~CAsyncSocket() {
  Close();
}

// Registers a call that may wait. The socket test and the count share one lock, so Close either
// sees this call counted or this call sees the socket gone. Each true result needs exactly one
// Leave.
bool CAsyncSocket::Enter() {
  std::lock_guard lock(mutex_);
  if (m_hSocket == INVALID_SOCKET) return false;
  ++calls_;
  return true;
}

// Notifies with the lock held, so a waiting Close can't go on, and its owner can't destroy the
// object, before notify_all has finished.
void CAsyncSocket::Leave() {
  std::lock_guard lock(mutex_);
  if (--calls_ == 0) idle_.notify_all();
}

// Waits for the socket, a cancel or the timeout; -1 waits without limit. The flag is tested before
// every poll, and a cancel that arrives between the test and the poll has already put a byte in
// the pipe, so the poll returns at once and the cancel isn't lost.
CAsyncSocket::Wait CAsyncSocket::WaitFor(short events, int timeoutMs) {
  for (;;) {
    {
      // Held only for this block: cancelling needs the same mutex, so it must be free during the
      // poll.
      std::lock_guard lock(mutex_);
      // Flag and pipe are cleared together under the lock that writers also hold. A byte left
      // behind without the flag would make every later poll return at once and this loop spin. The
      // read end is non-blocking, so draining stops when the pipe is empty.
      if (pendingCancel_) {
        pendingCancel_ = false;
        char drained[64];
        while (::read(cancelRead_, drained, sizeof drained) > 0) {
        }
        return Wait::kCancelled;
      }
    }
    pollfd fds[2] = {{Fd(), events, 0}, {cancelRead_, POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeoutMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      // poll's errno is left as it is, and Accept reads it.
      return Wait::kFailed;
    }
    if (ready == 0) return Wait::kTimedOut;
    if (fds[1].revents) continue;  // the cancel is taken at the top
    // Also reached when poll reports an error or hang-up on the socket; the caller's next system
    // call then brings out the actual error.
    return Wait::kDone;
  }
}

// Opens the socket and its cancel pipe, then binds. Either everything succeeds or the object is
// left closed, so a failed Create can be tried again.
BOOL CAsyncSocket::Create(UINT port, int type, LPCSTR address) {
  if (!ztc::net::Initialised()) return FailBool(WSANOTINITIALISED);
  if (m_hSocket != INVALID_SOCKET) return FailBool(WSAEINVAL);
  if (type != SOCK_STREAM && type != SOCK_DGRAM) return FailBool(WSAESOCKTNOSUPPORT);
  // Non-blocking, because a thread blocked inside the kernel's own receive or accept couldn't be
  // reached through the pipe.
  const int fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return FailBool(ztc::net::WinsockErrorFromErrno(errno));
  int pipe[2];
  if (::pipe2(pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    ::close(fd);
    return FailBool(WSAENOBUFS);
  }
  {
    // Stored only once both socket and pipe exist, so a valid m_hSocket means that the pipe ends
    // are valid too.
    std::lock_guard lock(mutex_);
    m_hSocket = static_cast<SOCKET>(fd);
    cancelRead_ = pipe[0];
    cancelWrite_ = pipe[1];
    pendingCancel_ = false;
    type_ = type;
    // -1 is poll's value for no limit.
    receiveTimeoutMs_ = sendTimeoutMs_ = -1;
  }
  if (type == SOCK_STREAM) {
    // Winsock lets a listening socket take a port that closed connections still hold in TIME_WAIT (a server
    // that stops and starts again); on Linux that takes SO_REUSEADDR, which never lets two listeners share it.
    const int reuse = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  }
  if (!Bind(port, address)) {
    // Saved so that nothing done in Close can replace Bind's error.
    const int error = WSAGetLastError();
    Close();
    return FailBool(error);
  }
  return TRUE;
}

// A null or empty address binds to all interfaces. Other text must be a dotted IPv4 address; names
// are not looked up here. Port 0 lets the kernel choose one, which GetSockName then reports.
BOOL CAsyncSocket::Bind(UINT port, LPCSTR address) {
  if (m_hSocket == INVALID_SOCKET) return FailBool(WSAENOTSOCK);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<uint16_t>(port));
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (address && *address && inet_pton(AF_INET, address, &local.sin_addr) != 1) return FailBool(WSAEINVAL);
  if (::bind(Fd(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
    return FailBool(ztc::net::WinsockErrorFromErrno(errno));
  return TRUE;
}

BOOL CAsyncSocket::Listen(int backlog) {
  if (m_hSocket == INVALID_SOCKET) return FailBool(WSAENOTSOCK);
  if (::listen(Fd(), backlog) != 0) return FailBool(ztc::net::WinsockErrorFromErrno(errno));
  return TRUE;
}

// Waits until a client connects and moves it into connected, which must be closed on entry. Only
// this listening socket is counted as busy, so connected should not be in use by another thread
// meanwhile.
BOOL CAsyncSocket::Accept(CAsyncSocket& connected, SOCKADDR* address, int* addressLength) {
  if (connected.m_hSocket != INVALID_SOCKET) return FailBool(WSAEINVAL);
  if (!Enter()) return FailBool(WSAENOTSOCK);
  BOOL result = FALSE;
  for (;;) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    // On Linux an accepted socket doesn't inherit the listener's non-blocking mode, so it is asked
    // for again.
    const int fd = ::accept4(Fd(), reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      int pipe[2];
      if (::pipe2(pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        ::close(fd);
        WSASetLastError(WSAENOBUFS);
        break;
      }
      {
        // Filled under the new object's own lock, with a pipe of its own, just as Create does.
        std::lock_guard lock(connected.mutex_);
        connected.m_hSocket = static_cast<SOCKET>(fd);
        connected.cancelRead_ = pipe[0];
        connected.cancelWrite_ = pipe[1];
        connected.pendingCancel_ = false;
        connected.type_ = SOCK_STREAM;
      }
      // Copies no more than the caller has room for but reports the full length: with room for 8
      // and a 16-byte address, 8 bytes are copied and the length becomes 16.
      if (address && addressLength) {
        const int copy =
            *addressLength < static_cast<int>(length) ? *addressLength : static_cast<int>(length);
        if (copy > 0) std::memcpy(address, &peer, static_cast<std::size_t>(copy));
        *addressLength = static_cast<int>(length);
      }
      result = TRUE;
      break;
    }
    // ECONNABORTED means that a client gave up while still queued; the listener itself is fine, so
    // the next client is taken.
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (!WouldBlock(errno)) {
      WSASetLastError(ztc::net::WinsockErrorFromErrno(errno));
      break;
    }
    // A listening socket becomes readable when a client is queued. The loop then accepts again,
    // and waits again if another thread was quicker.
    const Wait wait = WaitFor(POLLIN, -1);
    if (wait == Wait::kCancelled) {
      WSASetLastError(WSAEINTR);
      break;
    }
    if (wait == Wait::kFailed) {
      WSASetLastError(ztc::net::WinsockErrorFromErrno(errno));
      break;
    }
  }
  Leave();
  return result;
}

// The name lookup runs before the other overload calls Enter, so Close neither waits for it nor
// interrupts it.
BOOL CAsyncSocket::Connect(LPCSTR host, UINT port) {
  sockaddr_in address{};
  if (!Resolve(host, port, address)) return FailBool(WSAEINVAL);
  return Connect(reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

// A non-blocking connect normally returns EINPROGRESS and finishes in the background, and one
// interrupted by a signal goes on there too. Both cases therefore wait for the outcome instead of
// calling connect again.
BOOL CAsyncSocket::Connect(const SOCKADDR* address, int addressLength) {
  if (!address || addressLength <= 0) return FailBool(WSAEFAULT);
  if (!Enter()) return FailBool(WSAENOTSOCK);
  BOOL result = FALSE;
  if (::connect(Fd(), address, static_cast<socklen_t>(addressLength)) == 0) {
    result = TRUE;
  } else if (errno != EINPROGRESS && errno != EINTR) {
    WSASetLastError(ztc::net::WinsockErrorFromErrno(errno));
  } else {
    const Wait wait = WaitFor(POLLOUT, -1);
    // Cancelling ends only the wait; the socket stays open and the kernel may still finish the
    // attempt.
    if (wait == Wait::kCancelled) {
      WSASetLastError(WSAEINTR);
    } else {
      // Writable means that the attempt is over, not that it worked. SO_ERROR holds the outcome,
      // with 0 for connected.
      int error = 0;
      socklen_t length = sizeof error;
      ::getsockopt(Fd(), SOL_SOCKET, SO_ERROR, &error, &length);
      if (error == 0) {
        result = TRUE;
      } else {
        WSASetLastError(ztc::net::WinsockErrorFromErrno(error));
      }
    }
  }
  Leave();
  return result;
}

// Sends the whole buffer, however many pieces the kernel takes: of 1000 bytes, if 600 go first,
// the next pass sends 400 from offset 600. If a later piece fails the result is SOCKET_ERROR, and
// the caller isn't told how much had gone out. The loop tests at its end, so a zero length still
// makes one send call.
int CAsyncSocket::Send(const void* buffer, int length, int flags) {
  if (length < 0 || (!buffer && length)) return Fail(WSAEFAULT);
  if (!Enter()) return Fail(WSAENOTSOCK);
  int sent = 0;
  bool failed = false;
  do {
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error; otherwise SIGPIPE
    // would by default end the process.
    const ssize_t put = ::send(Fd(), static_cast<const char*>(buffer) + sent,
                               static_cast<std::size_t>(length - sent), flags | MSG_NOSIGNAL);
    if (put >= 0) {
      sent += static_cast<int>(put);
      continue;
    }
    if (errno == EINTR) continue;
    if (!WouldBlock(errno)) {
      FailErrno();
      failed = true;
      break;
    }
    // The timeout limits each wait, not the whole send, so progress starts it afresh.
    const Wait wait = WaitFor(POLLOUT, sendTimeoutMs_);
    if (wait != Wait::kDone) {
      Fail(wait == Wait::kCancelled ? WSAEINTR : wait == Wait::kTimedOut ? WSAETIMEDOUT : WSAENETDOWN);
      failed = true;
      break;
    }
  } while (sent < length);
  Leave();
  return failed ? SOCKET_ERROR : sent;
}

// The null arguments make ReceiveFrom drop the sender's address. On a stream, 0 means that the
// peer has finished sending.
int CAsyncSocket::Receive(void* buffer, int length, int flags) {
  return ReceiveFrom(buffer, length, static_cast<SOCKADDR*>(nullptr), nullptr, flags);
}

int CAsyncSocket::SendTo(const void* buffer, int length, UINT port, LPCSTR host, int flags) {
  sockaddr_in address{};
  if (!Resolve(host, port, address)) return Fail(WSAEINVAL);
  return SendTo(buffer, length, reinterpret_cast<const sockaddr*>(&address), sizeof address, flags);
}

// A datagram goes out whole or not at all, so unlike Send this stops at the first success and
// keeps no offset.
int CAsyncSocket::SendTo(const void* buffer, int length, const SOCKADDR* address, int addressLength,
                         int flags) {
  if (length < 0 || (!buffer && length) || !address) return Fail(WSAEFAULT);
  if (!Enter()) return Fail(WSAENOTSOCK);
  int result = SOCKET_ERROR;
  for (;;) {
    const ssize_t put = ::sendto(Fd(), buffer, static_cast<std::size_t>(length), flags | MSG_NOSIGNAL,
                                 address, static_cast<socklen_t>(addressLength));
    if (put >= 0) {
      result = static_cast<int>(put);
      break;
    }
    if (errno == EINTR) continue;
    if (!WouldBlock(errno)) {
      FailErrno();
      break;
    }
    const Wait wait = WaitFor(POLLOUT, sendTimeoutMs_);
    if (wait != Wait::kDone) {
      Fail(wait == Wait::kCancelled ? WSAEINTR : wait == Wait::kTimedOut ? WSAETIMEDOUT : WSAENETDOWN);
      break;
    }
  }
  Leave();
  return result;
}

int CAsyncSocket::ReceiveFrom(void* buffer, int length, std::string& address, UINT& port, int flags) {
  sockaddr_in from{};
  int fromLength = sizeof from;
  const int got = ReceiveFrom(buffer, length, reinterpret_cast<sockaddr*>(&from), &fromLength, flags);
  // A datagram too long for the buffer still has a known sender, so address and port are filled in
  // for that error as well. After other errors they keep their old values.
  if (got != SOCKET_ERROR || WSAGetLastError() == WSAEMSGSIZE) {
    address = ztc::net::AddressText(from.sin_addr);
    port = ntohs(from.sin_port);
  }
  return got;
}

int CAsyncSocket::ReceiveFrom(void* buffer, int length, SOCKADDR* address, int* addressLength, int flags) {
  if (length < 0 || (!buffer && length)) return Fail(WSAEFAULT);
  if (!Enter()) return Fail(WSAENOTSOCK);
  // The type is set only while a socket is being opened, so it can't change while this call is
  // counted.
  const int type = type_;
  int result = SOCKET_ERROR;
  for (;;) {
    sockaddr_storage from{};
    socklen_t fromLength = sizeof from;
    // For datagrams MSG_TRUNC gives the datagram's real length, so that one longer than the buffer is
    // reported rather than silently cut.
    const int extra = type == SOCK_DGRAM ? MSG_TRUNC : 0;
    const ssize_t got = ::recvfrom(Fd(), buffer, static_cast<std::size_t>(length), flags | extra,
                                   reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (got >= 0) {
      if (address && addressLength) {
        const int copy =
            *addressLength < static_cast<int>(fromLength) ? *addressLength : static_cast<int>(fromLength);
        if (copy > 0) std::memcpy(address, &from, static_cast<std::size_t>(copy));
        *addressLength = static_cast<int>(fromLength);
      }
      // With a 100-byte buffer and a 150-byte datagram, got is 150 and the buffer holds the first
      // 100. The call fails with WSAEMSGSIZE, and the rest of the datagram is gone.
      if (type == SOCK_DGRAM && got > length) {
        Fail(WSAEMSGSIZE);
      } else {
        result = static_cast<int>(got);
      }
      break;
    }
    if (errno == EINTR) continue;
    if (!WouldBlock(errno)) {
      FailErrno();
      break;
    }
    const Wait wait = WaitFor(POLLIN, receiveTimeoutMs_);
    if (wait != Wait::kDone) {
      Fail(wait == Wait::kCancelled ? WSAEINTR : wait == Wait::kTimedOut ? WSAETIMEDOUT : WSAENETDOWN);
      break;
    }
  }
  Leave();
  return result;
}

// Most options go to the kernel as an int. The ones handled apart are those that Linux lacks, lays
// out differently, or that this class has to apply itself.
BOOL CAsyncSocket::SetSockOpt(int optionName, const void* value, int valueLength, int level) {
  if (m_hSocket == INVALID_SOCKET) return FailBool(WSAENOTSOCK);
  if (!value || valueLength <= 0) return FailBool(WSAEFAULT);
  // Copies at most the size of an int over a zero, so a shorter value such as a single byte can be
  // passed.
  auto intValue = [&] {
    int v = 0;
    std::memcpy(
        &v, value,
        static_cast<std::size_t>(valueLength) < sizeof v ? static_cast<std::size_t>(valueLength) : sizeof v);
    return v;
  };
  int status = 0;
  if (level == SOL_SOCKET && optionName == SO_DONTLINGER) {
    // The option is the opposite of linger: a value of 1 turns lingering off, and 0 turns it on
    // with zero seconds.
    const linger off{intValue() ? 0 : 1, 0};
    status = ::setsockopt(Fd(), SOL_SOCKET, SO_LINGER, &off, sizeof off);
  } else if (level == SOL_SOCKET && (optionName == SO_RCVTIMEO || optionName == SO_SNDTIMEO)) {
    // Kept here for WaitFor, because the kernel's own timeouts have no effect on a non-blocking
    // socket. Zero means no timeout in Winsock, so it is stored as -1; 250 stays 250 ms.
    const int ms = intValue();
    std::lock_guard lock(mutex_);
    (optionName == SO_RCVTIMEO ? receiveTimeoutMs_ : sendTimeoutMs_) = ms > 0 ? ms : -1;
  } else if (level == SOL_SOCKET && optionName == SO_LINGER) {
    // Winsock's linger holds two u_shorts.
    unsigned short halves[2] = {0, 0};
    std::memcpy(halves, value,
                static_cast<std::size_t>(valueLength) < sizeof halves ? static_cast<std::size_t>(valueLength)
                                                                      : sizeof halves);
    // Linux's linger holds two ints, so the halves are widened: 1 and 5 become on with five
    // seconds.
    const linger setting{halves[0], halves[1]};
    status = ::setsockopt(Fd(), SOL_SOCKET, SO_LINGER, &setting, sizeof setting);
  } else {
    const int v = intValue();
    status = ::setsockopt(Fd(), level, optionName, &v, sizeof v);
  }
  if (status != 0) return FailBool(ztc::net::WinsockErrorFromErrno(errno));
  return TRUE;
}

// Answers in the same terms that SetSockOpt takes, and needs room for at least an int.
BOOL CAsyncSocket::GetSockOpt(int optionName, void* value, int* valueLength, int level) {
  if (m_hSocket == INVALID_SOCKET) return FailBool(WSAENOTSOCK);
  if (!value || !valueLength || *valueLength < static_cast<int>(sizeof(int))) return FailBool(WSAEFAULT);
  int v = 0;
  if (level == SOL_SOCKET && (optionName == SO_RCVTIMEO || optionName == SO_SNDTIMEO)) {
    std::lock_guard lock(mutex_);
    v = optionName == SO_RCVTIMEO ? receiveTimeoutMs_ : sendTimeoutMs_;
    // Turns the internal -1 back into Winsock's zero for no timeout.
    if (v < 0) v = 0;
  } else if (level == SOL_SOCKET && optionName == SO_DONTLINGER) {
    linger setting{};
    socklen_t length = sizeof setting;
    if (::getsockopt(Fd(), SOL_SOCKET, SO_LINGER, &setting, &length) != 0)
      return FailBool(ztc::net::WinsockErrorFromErrno(errno));
    v = setting.l_onoff ? 0 : 1;
  } else {
    socklen_t length = sizeof v;
    if (::getsockopt(Fd(), level, optionName, &v, &length) != 0)
      return FailBool(ztc::net::WinsockErrorFromErrno(errno));
  }
  std::memcpy(value, &v, sizeof v);
  *valueLength = sizeof v;
  return TRUE;
}

// addressLength is the room on entry and the address's full length on return, so a larger result
// means that the address was cut short.
BOOL CAsyncSocket::GetPeerName(SOCKADDR* address, int* addressLength) {
  if (m_hSocket == INVALID_SOCKET) return FailBool(WSAENOTSOCK);
  if (!address || !addressLength) return FailBool(WSAEFAULT);
  socklen_t length = static_cast<socklen_t>(*addressLength);
  if (::getpeername(Fd(), address, &length) != 0) return FailBool(ztc::net::WinsockErrorFromErrno(errno));
  *addressLength = static_cast<int>(length);
  return TRUE;
}

BOOL CAsyncSocket::GetPeerName(std::string& address, UINT& port) {
  sockaddr_in peer{};
  int length = sizeof peer;
  if (!GetPeerName(reinterpret_cast<sockaddr*>(&peer), &length)) return FALSE;
  address = ztc::net::AddressText(peer.sin_addr);
  port = ntohs(peer.sin_port);
  return TRUE;
}

BOOL CAsyncSocket::GetSockName(SOCKADDR* address, int* addressLength) {
  if (m_hSocket == INVALID_SOCKET) return FailBool(WSAENOTSOCK);
  if (!address || !addressLength) return FailBool(WSAEFAULT);
  socklen_t length = static_cast<socklen_t>(*addressLength);
  if (::getsockname(Fd(), address, &length) != 0) return FailBool(ztc::net::WinsockErrorFromErrno(errno));
  *addressLength = static_cast<int>(length);
  return TRUE;
}

// Both outputs are written only on success. For a socket created with port 0 this gives the port
// the kernel picked.
BOOL CAsyncSocket::GetSockName(std::string& address, UINT& port) {
  sockaddr_in local{};
  int length = sizeof local;
  if (!GetSockName(reinterpret_cast<sockaddr*>(&local), &length)) return FALSE;
  address = ztc::net::AddressText(local.sin_addr);
  port = ntohs(local.sin_port);
  return TRUE;
}

// Ends traffic in the chosen direction but keeps the descriptor, so Close is still needed. The
// values 0, 1 and 2 mean receive, send and both in Winsock and Linux alike.
BOOL CAsyncSocket::ShutDown(int how) {
  if (m_hSocket == INVALID_SOCKET) return FailBool(WSAENOTSOCK);
  if (::shutdown(Fd(), how) != 0) return FailBool(ztc::net::WinsockErrorFromErrno(errno));
  return TRUE;
}

// Makes a waiting call fail with WSAEINTR and leaves the socket open. If no call is waiting the
// flag stays set, and the next one that has to wait is cancelled at once.
void CAsyncSocket::CancelBlockingCall() {
  std::lock_guard lock(mutex_);
  if (m_hSocket == INVALID_SOCKET) return;
  pendingCancel_ = true;
  const char wake = 1;
  // The result can be ignored: a write fails for lack of room only when the pipe already holds
  // bytes, and those wake the poll just as well.
  [[maybe_unused]] ssize_t ignored = ::write(cancelWrite_, &wake, 1);
}

void CAsyncSocket::Close() {
  std::unique_lock lock(mutex_);
  if (m_hSocket == INVALID_SOCKET) return;
  // A call waiting on another thread is cancelled, and the socket stays until it has returned.
  if (calls_ > 0) {
    pendingCancel_ = true;
    const char wake = 1;
    [[maybe_unused]] ssize_t ignored = ::write(cancelWrite_, &wake, 1);
    // The wait gives up mutex_ while it sleeps, which the cancelled call needs to take the flag
    // and to leave. Closing the descriptors earlier could let their numbers be reused while that
    // call still polls them.
    idle_.wait(lock, [this] { return calls_ == 0; });
  }
  ::close(Fd());
  ::close(cancelRead_);
  ::close(cancelWrite_);
  // Marked closed under the same lock that covered the closing, so Enter can't let a call in on a
  // dead descriptor. Afterwards the object can be created again.
  m_hSocket = INVALID_SOCKET;
  cancelRead_ = cancelWrite_ = -1;
  pendingCancel_ = false;
}

int CAsyncSocket::GetLastError() {
  return WSAGetLastError();
}

// True while a call is between Enter and Leave, whether or not it is actually waiting.
bool CAsyncSocket::Busy() {
  std::lock_guard lock(mutex_);
  return calls_ > 0;
}

BOOL CSocket::IsBlocking() {
  return Busy() ? TRUE : FALSE;
}

// The flag is per thread, so each thread starts Winsock once. A repeated call returns TRUE without
// filling in data, and a failed start leaves the flag clear so that it can be tried again.
BOOL AfxSocketInit(WSADATA* data) {
  thread_local bool initialised = false;
  if (initialised) return TRUE;
  WSADATA local{};
  if (WSAStartup(MAKEWORD(2, 2), data ? data : &local) != 0) return FALSE;
  initialised = true;
  return TRUE;
}
