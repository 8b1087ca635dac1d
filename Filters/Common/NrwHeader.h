#pragma once
// The 16-byte NRW Header that leads every compressed segment. Multi-byte fields are big-endian and are kept
// as bytes; the accessors convert.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "Filters/Common/BigEndian.h"
#include "Platform/Base/WinTypes.h"

constexpr BYTE kNrwSyncByte = 0xFF;
constexpr BYTE kNrwFirstField = 0xF0;
constexpr BYTE kNrwSecondField = 0xF1;
constexpr BYTE kNrwPayloadCodeStream = 1;  // payload starts with FF (a bare code-stream)
constexpr BYTE kNrwPayloadOther = 2;

struct tNrwHeader {
  BYTE sync[3];         // FF FF FF
  BYTE fieldId;         // F0 first (or only) field, F1 second field
  BYTE frameNumber[4];  // big-endian running frame number
  BYTE payloadForm;     // 1 payload starts with FF, 2 otherwise
  BYTE videoMode;       // eVideoMode of this segment
  BYTE chipBytes[2];
  BYTE payloadWords[4];  // big-endian count of 32-bit payload words

  DWORD FrameNumber() const { return ztc::ReadBe32(frameNumber); }
  void SetFrameNumber(DWORD value) { ztc::WriteBe32(frameNumber, value); }
  DWORD PayloadWords() const { return ztc::ReadBe32(payloadWords); }
  void SetPayloadWords(DWORD value) { ztc::WriteBe32(payloadWords, value); }
  // 16 + 4 x payload words; wide enough that no word count overflows it.
  std::uint64_t SegmentSize() const;
};
static_assert(sizeof(tNrwHeader) == 16);
static_assert(offsetof(tNrwHeader, fieldId) == 3);
static_assert(offsetof(tNrwHeader, frameNumber) == 4);
static_assert(offsetof(tNrwHeader, payloadForm) == 8);
static_assert(offsetof(tNrwHeader, videoMode) == 9);
static_assert(offsetof(tNrwHeader, chipBytes) == 10);
static_assert(offsetof(tNrwHeader, payloadWords) == 12);

constexpr std::size_t kNrwHeaderSize = sizeof(tNrwHeader);

// The first 16 bytes as a header, without judging their content; nothing when fewer than 16 bytes.
std::optional<tNrwHeader> ReadNrwHeader(std::span<const BYTE> bytes);

// True when the bytes start FF FF FF F0 or FF FF FF F1.
bool HasNrwSync(std::span<const BYTE> bytes);

// Whole 32-bit words that hold a payload of this many bytes (rounded up).
DWORD PayloadWordsFor(std::size_t payloadLength);

// A header for a code-stream that came without one: field F0, chip bytes 00 02, words from the length.
tNrwHeader MakeNrwHeader(DWORD frameNumber, BYTE videoMode, std::span<const BYTE> payload);
