/*
 * Gives POSIX sockets the Winsock calling conventions: a start-up count for the process, errno
 * values turned into Winsock numbers, and polling on Winsock's own structure. WSAStartup raises
 * the atomic count, WSACleanup lowers it, and Initialised reports whether it is above zero. Errors
 * from cleanup and polling go through WSASetLastError into the slot GetLastError reads, so a later
 * SetLastError on the thread replaces them.
 */
#include "Platform/Net/Winsock.h"

#include <arpa/inet.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Platform/Files/LastError.h"
#include "Platform/Net/WinsockState.h"

namespace ztc::net {

namespace {
std::atomic<int> startups{0};
}

bool Initialised() {
  return startups.load() > 0;
}

int WinsockErrorFromErrno(int error) {
  switch (error) {
    case EINTR:
      return WSAEINTR;
    // A descriptor that is not open reports the same number as ENOTSOCK, although WSAEBADF is
    // defined too.
    case EBADF:
      return WSAENOTSOCK;
    case EACCES:
    case EPERM:
      return WSAEACCES;
    case EFAULT:
      return WSAEFAULT;
    case EINVAL:
      return WSAEINVAL;
    case EMFILE:
    case ENFILE:
      return WSAEMFILE;
    // On Linux EAGAIN has the same value, so this label covers both, and a separate case for it
    // would not compile there.
    case EWOULDBLOCK:
      return WSAEWOULDBLOCK;
    case EINPROGRESS:
      return WSAEINPROGRESS;
    case EALREADY:
      return WSAEALREADY;
    case ENOTSOCK:
      return WSAENOTSOCK;
    case EDESTADDRREQ:
      return WSAEDESTADDRREQ;
    case EMSGSIZE:
      return WSAEMSGSIZE;
    case EPROTOTYPE:
      return WSAEPROTOTYPE;
    case ENOPROTOOPT:
      return WSAENOPROTOOPT;
    case EPROTONOSUPPORT:
      return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT:
      return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP:
      return WSAEOPNOTSUPP;
    case EAFNOSUPPORT:
      return WSAEAFNOSUPPORT;
    case EADDRINUSE:
      return WSAEADDRINUSE;
    case EADDRNOTAVAIL:
      return WSAEADDRNOTAVAIL;
    case ENETDOWN:
      return WSAENETDOWN;
    case ENETUNREACH:
      return WSAENETUNREACH;
    case ENETRESET:
      return WSAENETRESET;
    case ECONNABORTED:
      return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE:
      return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM:
      return WSAENOBUFS;
    case EISCONN:
      return WSAEISCONN;
    case ENOTCONN:
      return WSAENOTCONN;
    case ESHUTDOWN:
      return WSAESHUTDOWN;
    case ETIMEDOUT:
      return WSAETIMEDOUT;
    case ECONNREFUSED:
      return WSAECONNREFUSED;
    case EHOSTDOWN:
      return WSAEHOSTDOWN;
    case EHOSTUNREACH:
      return WSAEHOSTUNREACH;
    default:
      return WSAEINVAL;
  }
}

std::string AddressText(const in_addr& address) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&address.s_addr);
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
  return text;
}

}  // namespace ztc::net

int WSAStartup(WORD versionRequested, LPWSADATA data) {
  // The major version is the low byte: MAKEWORD(1, 0) is 0x0001, major 1 and minor 0, and is
  // refused before anything is counted.
  const BYTE major = versionRequested & 0xFF, minor = versionRequested >> 8;
  if (major < 1 || (major == 1 && minor < 1)) return WSAVERNOTSUPPORTED;
  if (data) {
    std::memset(data, 0, sizeof *data);
    data->wVersion = major >= 2 ? MAKEWORD(2, 2) : versionRequested;
    data->wHighVersion = MAKEWORD(2, 2);
    std::snprintf(data->szDescription, sizeof data->szDescription, "POSIX sockets");
    std::snprintf(data->szSystemStatus, sizeof data->szSystemStatus, "Running");
  }
  ++ztc::net::startups;
  return 0;
}

int WSACleanup() {
  int count = ztc::net::startups.load();
  // A failed exchange reloads count, so the loop stops at zero and the total never goes negative.
  // After a successful one count keeps the old value: going from 1 to 0 leaves it at 1, which the
  // test below reads as success.
  while (count > 0 && !ztc::net::startups.compare_exchange_weak(count, count - 1)) {
  }
  if (count <= 0) {
    WSASetLastError(WSANOTINITIALISED);
    return SOCKET_ERROR;
  }
  return 0;
}

int WSAGetLastError() {
  return static_cast<int>(GetLastError());
}

void WSASetLastError(int error) {
  SetLastError(static_cast<DWORD>(error));
}

int WSAPoll(WSAPOLLFD* fds, ULONG count, INT timeoutMs) {
  if (count > 0 && fds == nullptr) {
    WSASetLastError(WSAEFAULT);
    return SOCKET_ERROR;
  }
  std::vector<pollfd> polled(count);
  // The entries are copied because SOCKET is as wide as a pointer while pollfd holds an int.
  for (ULONG i = 0; i < count; ++i) polled[i] = {static_cast<int>(fds[i].fd), fds[i].events, 0};
  int ready;
  do {
    ready = ::poll(polled.data(), count, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) {
    WSASetLastError(ztc::net::WinsockErrorFromErrno(errno));
    return SOCKET_ERROR;
  }
  // Reached only on success or time-out; after an error the caller's revents keep their old
  // values.
  for (ULONG i = 0; i < count; ++i) fds[i].revents = polled[i].revents;
  return ready;
}
