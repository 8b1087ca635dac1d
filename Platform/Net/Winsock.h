#pragma once
// Windows Sockets on POSIX sockets: start-up and clean-up, the Winsock error numbers, the option names.
//
// Socket option names and levels are the POSIX ones (SOL_SOCKET, SO_RCVBUF, SO_SNDBUF, SO_REUSEADDR,
// SO_LINGER, IPPROTO_TCP, TCP_NODELAY ...), passed through CAsyncSocket::SetSockOpt; SO_DONTLINGER, which
// POSIX lacks, is added here. Option values are as Winsock takes them (a BOOL or an int, SO_RCVTIMEO and
// SO_SNDTIMEO in milliseconds).

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <string>

#include "Platform/Base/WinTypes.h"

using SOCKET = ULONG_PTR;
inline constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
inline constexpr int SOCKET_ERROR = -1;

using SOCKADDR = sockaddr;
using SOCKADDR_IN = sockaddr_in;
using LPSOCKADDR = sockaddr*;

// Not a POSIX option: TRUE turns lingering on close off (SO_LINGER with l_onoff 0).
inline constexpr int SO_DONTLINGER = ~SO_LINGER;

inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEBADF = 10009;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEMFILE = 10024;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAEALREADY = 10037;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEDESTADDRREQ = 10039;
inline constexpr int WSAEMSGSIZE = 10040;
inline constexpr int WSAEPROTOTYPE = 10041;
inline constexpr int WSAENOPROTOOPT = 10042;
inline constexpr int WSAEPROTONOSUPPORT = 10043;
inline constexpr int WSAESOCKTNOSUPPORT = 10044;
inline constexpr int WSAEOPNOTSUPP = 10045;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEADDRNOTAVAIL = 10049;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAENETRESET = 10052;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAEISCONN = 10056;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAESHUTDOWN = 10058;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAEHOSTDOWN = 10064;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSASYSNOTREADY = 10091;
inline constexpr int WSAVERNOTSUPPORTED = 10092;
inline constexpr int WSANOTINITIALISED = 10093;
inline constexpr int WSAHOST_NOT_FOUND = 11001;
inline constexpr int WSATRY_AGAIN = 11002;
inline constexpr int WSANO_DATA = 11004;

struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[257];
  char szSystemStatus[129];
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
};
using LPWSADATA = WSADATA*;

#define MAKEWORD(low, high) \
  (static_cast<WORD>((static_cast<BYTE>(low)) | (static_cast<WORD>(static_cast<BYTE>(high)) << 8)))

// Counted per process: sockets can be made between the first WSAStartup and the last WSACleanup; before,
// creating one fails with WSANOTINITIALISED. Returns 0, or WSAVERNOTSUPPORTED below version 1.1.
int WSAStartup(WORD versionRequested, LPWSADATA data);
int WSACleanup();
// The calling thread's last error (the same as GetLastError, as on Windows).
int WSAGetLastError();
void WSASetLastError(int error);

// WSAPoll: waits until one of the sockets is ready for its events or the time-out (ms, -1 for none)
// passes. Events and results are the POSIX poll flags (POLLRDNORM, POLLWRNORM, POLLHUP, POLLERR ...).
// Returns the number of sockets with results, 0 on time-out, SOCKET_ERROR with the Winsock error.
struct WSAPOLLFD {
  SOCKET fd;
  SHORT events;
  SHORT revents;
};
int WSAPoll(WSAPOLLFD* fds, ULONG count, INT timeoutMs);

namespace ztc::net {

// The Winsock number for an errno value.
int WinsockErrorFromErrno(int error);
// Dotted text "%d.%d.%d.%d" of an IPv4 address in network order.
std::string AddressText(const in_addr& address);

}  // namespace ztc::net
