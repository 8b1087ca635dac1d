#pragma once
// The fixed I2C register sequences that set up the board's video chips for each function, in the order they
// are sent. Addresses are in the 8-bit write form; a read uses the address + 1.

#include <optional>
#include <vector>

#include "Platform/Base/WinTypes.h"

namespace tressil {

inline constexpr UCHAR kI2cVideoDecoder = 0x88;
inline constexpr UCHAR kI2cAltVideoDecoder = 0x40;
inline constexpr UCHAR kI2cVideoEncoder = 0x54;
inline constexpr UCHAR kI2cAltVideoEncoder = 0xD4;
inline constexpr UCHAR kI2cHdInput = 0x98;
inline constexpr UCHAR kI2cHdOutput = 0x72;

// Register 0 of the HD variant's input device reads this value.
inline constexpr UCHAR kHdVariantId = 0x13;
// Probe write of the video encoder: register 00 := FE.
inline constexpr UCHAR kEncoderProbeValue = 0xFE;

// One step of a sequence: a register write, or a read whose value is not used.
struct tI2cStep {
  bool read;
  UCHAR reg;
  UCHAR value;
  bool operator==(const tI2cStep&) const = default;
};
using I2cSequence = std::vector<tI2cStep>;

class VideoChipTables {
 public:
  // Probe of the video decoder: 00 := 58 (NTSC) or 88 (PAL).
  static UCHAR DecoderProbeValue(bool pal) { return pal ? 0x88 : 0x58; }
  // Register 00 of the video decoder by "VideoInMode" (0-3); none for any other value.
  static std::optional<UCHAR> DecoderSelection(bool pal, ULONG videoInMode);
  // Register 00 of the alternative video decoder by "VideoInMode" (0-3); none for any other value.
  static std::optional<UCHAR> AltDecoderSelection(ULONG videoInMode);
  // Register 42 of the video encoder by "VideoOutMode" (0-2); none for any other value (not written).
  static std::optional<UCHAR> EncoderSelection(ULONG videoOutMode);

  // Video decoder set-up after its probe (31 writes, the same for NTSC and PAL).
  static I2cSequence DecoderSetup(UCHAR selection);
  // Alternative decoder set-up (25 writes; without a selection the register 00 write is left out).
  static I2cSequence AltDecoderSetup(std::optional<UCHAR> selection);
  // Video encoder set-up after its probe (8 writes; without a selection register 42 is left out).
  static I2cSequence EncoderSetup(bool pal, std::optional<UCHAR> selection);

  // HD variant input device: 5 reads and 83 writes, then the window of capture function 4-7 (4 writes).
  static I2cSequence HdInputCommon();
  static I2cSequence HdInputWindow(ULONG function);
  // HD variant output device: 1 read and 181 writes, then the additions of function 8-11 or 15.
  static I2cSequence HdOutputCommon();
  static I2cSequence HdOutputAdditions(ULONG function);
  // Reads of the output device when the chips are halted on the HD variant.
  static I2cSequence HdOutputStopReads();
};

}  // namespace tressil
