#pragma once
// Our chip firmware images and how the chip tells them apart. An image starts, at load address 0x00050000,
// with a four-word descriptor: "ZT74", the kind ("ENC2" encoder, "DEC2" decoder), the record layout the
// firmware reads its parameters from (1: the 240-byte record at 0x00057F00, 2: the 482-byte combined record
// at 0x00057D00) and a version; the rest of the code area is the firmware's code words.
//
// Raw image (".kel"): 32768 bytes, big-endian words for 0x00050000-0x00057FFF: descriptor and code up to
// 0x7D00, the default parameter record at 0x7F00 (encoder: the 240-byte record of an NTSC default; decoder:
// the 12-byte decoder record), zeros elsewhere.
// Combined image (".vrd", encoder only): an 8-byte file header ("ZTCV", version), section 1 (16-byte header:
// "CODE", load address 0x00050000, 0, length) with the descriptor and code, section 2 ("PARM", load address
// 0x00057D00, 0, length 482) with the combined record of the same defaults, padded to whole words.

#include <cstdint>
#include <vector>

#include "Platform/Board/Chip/ChipMemory.h"

namespace board {

constexpr std::uint32_t kFirmwareLoadAddress = 0x00050000;
constexpr std::uint32_t kFirmwareMagic = 0x5A543734;       // "ZT74"
constexpr std::uint32_t kFirmwareEncoderTag = 0x454E4332;  // "ENC2"
constexpr std::uint32_t kFirmwareDecoderTag = 0x44454332;  // "DEC2"
constexpr std::uint32_t kRecordLayoutRaw = 1;
constexpr std::uint32_t kRecordLayoutCombined = 2;
constexpr std::size_t kRawImageBytes = 32768;

enum class FirmwareKind : std::uint8_t { Unknown, Encoder, Decoder };

struct FirmwareIdentity {
  FirmwareKind kind = FirmwareKind::Unknown;
  bool combinedRecord = false;
};

// The firmware in memory: Unknown unless the descriptor names a kind and layout and every code word of
// that image is in place (a cut or damaged image never boots).
FirmwareIdentity IdentifyFirmware(const ChipMemory& memory);

std::vector<std::uint8_t> BuildRawFirmwareImage(FirmwareKind kind);
std::vector<std::uint8_t> BuildCombinedEncoderImage();

}  // namespace board
