/*
 * Reads, recognises and builds segment headers. Reading checks just the length, so a caller that
 * needs the sync bytes verified must call HasNrwSync itself.
 */
#include "Filters/Common/NrwHeader.h"

#include <cstring>

std::uint64_t tNrwHeader::SegmentSize() const {
  // Widened before multiplying: the largest count gives 17179869196, which does not fit in 32
  // bits.
  return kNrwHeaderSize + 4 * static_cast<std::uint64_t>(PayloadWords());
}

std::optional<tNrwHeader> ReadNrwHeader(std::span<const BYTE> bytes) {
  if (bytes.size() < kNrwHeaderSize) return std::nullopt;
  tNrwHeader header;
  std::memcpy(&header, bytes.data(), kNrwHeaderSize);
  return header;
}

bool HasNrwSync(std::span<const BYTE> bytes) {
  return bytes.size() >= 4 && bytes[0] == kNrwSyncByte && bytes[1] == kNrwSyncByte &&
         bytes[2] == kNrwSyncByte && (bytes[3] == kNrwFirstField || bytes[3] == kNrwSecondField);
}

DWORD PayloadWordsFor(std::size_t payloadLength) {
  // Five bytes give (5 + 3) / 4 = 2 words, and an empty payload gives 0.
  return static_cast<DWORD>((payloadLength + 3) / 4);
}

tNrwHeader MakeNrwHeader(DWORD frameNumber, BYTE videoMode, std::span<const BYTE> payload) {
  tNrwHeader header{};
  header.sync[0] = header.sync[1] = header.sync[2] = kNrwSyncByte;
  header.fieldId = kNrwFirstField;
  header.SetFrameNumber(frameNumber);
  // The empty test must come first, as payload[0] does not exist then; an empty payload is marked
  // as the other form.
  header.payloadForm = !payload.empty() && payload[0] == 0xFF ? kNrwPayloadCodeStream : kNrwPayloadOther;
  header.videoMode = videoMode;
  header.chipBytes[0] = 0x00;
  header.chipBytes[1] = 0x02;
  header.SetPayloadWords(PayloadWordsFor(payload.size()));
  return header;
}
