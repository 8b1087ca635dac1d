#pragma once
// The network stream protocol: a 5-byte announcement on TCP, then every sample as UDP datagrams of one fixed
// packet size, each a 12-byte header and the payload.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "Filters/Common/BigEndian.h"
#include "Platform/Base/WinTypes.h"

constexpr std::uint16_t kNetControlPort = 9012;  // TCP, sender listens
constexpr std::uint16_t kNetDataPort = 9013;     // UDP, receiver binds
constexpr int kNetListenBacklog = 5;
constexpr int kMaxNetReceivers = 5;
constexpr int kNetSendBufferSize = 64535;
constexpr int kNetReceiveBufferSize = 0x20000;

constexpr int kDefaultSenderPacketSize = 4000;
constexpr int kDefaultReceiverPacketSize = 1000;
constexpr int kDefaultPacketSizeSetting = 16334;  // the applications' "Packet Size"

constexpr std::uint16_t kMaxNetPacketIndex = 303;
constexpr std::size_t kNetFrameBufferSize = 614400;
constexpr std::size_t kNetSegmentBufferSize = 307200;

constexpr BYTE kNetPacketMarker = 1;
constexpr DWORD kNetLastPacketFlag = 0x80000000u;

// The largest datagram UDP over IPv4 can carry.
constexpr int kMaxNetPacketSize = 65507;

struct tFormatAnnouncement {
  BYTE videoMode;  // eVideoMode of the stream
  BYTE zero[4];
};
static_assert(sizeof(tFormatAnnouncement) == 5);
static_assert(offsetof(tFormatAnnouncement, zero) == 1);

tFormatAnnouncement MakeFormatAnnouncement(BYTE videoMode);
// The video mode of a received announcement; nothing when fewer than 5 bytes arrived.
std::optional<BYTE> ReadFormatAnnouncement(std::span<const BYTE> bytes);

struct tNetPacketHeader {
  BYTE videoMode;       // of the series: the sample's first header's, minus 1 for a luma series
  BYTE frameNumber[4];  // copied as it stands from the sample's first NRW Header (big-endian)
  BYTE index[2];        // big-endian packet index within the series
  BYTE marker;          // 1; datagrams with another value are ignored
  BYTE lastBytes[4];    // big-endian: 0, or in the last packet of a series bit 31 + valid payload bytes

  DWORD FrameNumber() const { return ztc::ReadBe32(frameNumber); }
  WORD Index() const { return ztc::ReadBe16(index); }
  void SetIndex(WORD value) { ztc::WriteBe16(index, value); }
  bool IsLast() const { return (ztc::ReadBe32(lastBytes) & kNetLastPacketFlag) != 0; }
  DWORD ValidBytes() const { return ztc::ReadBe32(lastBytes) & ~kNetLastPacketFlag; }
  void MarkLast(DWORD validBytes) { ztc::WriteBe32(lastBytes, validBytes | kNetLastPacketFlag); }
  void ClearLast() { ztc::WriteBe32(lastBytes, 0); }
};
static_assert(sizeof(tNetPacketHeader) == 12);
static_assert(offsetof(tNetPacketHeader, frameNumber) == 1);
static_assert(offsetof(tNetPacketHeader, index) == 5);
static_assert(offsetof(tNetPacketHeader, marker) == 7);
static_assert(offsetof(tNetPacketHeader, lastBytes) == 8);

constexpr std::size_t kNetPacketHeaderSize = sizeof(tNetPacketHeader);

// A packet size leaves room for a payload (above 12) and fits one UDP datagram.
constexpr bool IsValidPacketSize(long long packetSize) {
  return packetSize > static_cast<long long>(kNetPacketHeaderSize) && packetSize <= kMaxNetPacketSize;
}

// The header at the start of a datagram; nothing when the datagram is shorter than 12 bytes.
std::optional<tNetPacketHeader> ReadNetPacketHeader(std::span<const BYTE> datagram);
