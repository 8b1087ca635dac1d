/*
 * Builds and reads the stream's fixed-size messages, checking length but not content.
 */
#include "Filters/Common/NetProtocol.h"

#include <cstring>

tFormatAnnouncement MakeFormatAnnouncement(BYTE videoMode) {
  // Value initialisation also zeroes the four bytes after the mode.
  tFormatAnnouncement announcement{};
  announcement.videoMode = videoMode;
  return announcement;
}

std::optional<BYTE> ReadFormatAnnouncement(std::span<const BYTE> bytes) {
  if (bytes.size() < sizeof(tFormatAnnouncement)) return std::nullopt;
  return bytes[0];
}

std::optional<tNetPacketHeader> ReadNetPacketHeader(std::span<const BYTE> datagram) {
  if (datagram.size() < kNetPacketHeaderSize) return std::nullopt;
  tNetPacketHeader header;
  // Copying avoids aliasing the raw bytes; the struct consists of bytes alone, so no padding
  // shifts its fields.
  std::memcpy(&header, datagram.data(), kNetPacketHeaderSize);
  return header;
}
