#pragma once
// The records that travel with the board control property requests: fixed little-endian layouts, each field
// directly behind the one before.

#include <cstddef>

#include "Include/EncoderParms.h"
#include "Platform/Base/WinTypes.h"

#pragma pack(push, 1)

// Decoder parameters of one chip; the chip reads them as three big-endian words.
struct tDecoderParms {
  BYTE videoMode;     // eVideoMode
  BYTE decodeOption;  // 0 to 2
  BYTE control2;      // passed to the chip
  BYTE fixed3;        // must be 3
  BYTE outputSelect;  // 0 none; decoding sets 2 on chip 0 and 1 on chip 1
  BYTE control5[4];   // passed to the chip
  BYTE control9;      // passed to the chip; bit 4 cleared on chip 0 for the two-chip render functions
  BYTE control10;     // passed to the chip
  BYTE streamFormat;  // bits 0-2: 1 J2C, 2 JP2; other bits passed on
};
static_assert(sizeof(tDecoderParms) == 12);
static_assert(offsetof(tDecoderParms, outputSelect) == 4);
static_assert(offsetof(tDecoderParms, control5) == 5);
static_assert(offsetof(tDecoderParms, control9) == 9);
static_assert(offsetof(tDecoderParms, streamFormat) == 11);

struct tCaptureBoardParms {
  BYTE keepHeader;                      // 1 keeps the NRW Header in front of each one-chip sample
  tZtcKelEncoderType2Parms encoder[2];  // chip 0 (chroma half), chip 1 (luma half)
};
static_assert(sizeof(tCaptureBoardParms) == 481);
static_assert(offsetof(tCaptureBoardParms, encoder) == 1);
static_assert(offsetof(tCaptureBoardParms, encoder) + sizeof(tZtcKelEncoderType2Parms) == 241);

struct tCodecBoardParms {
  BYTE keepHeader;  // of the codec filter's encoded output
  tZtcKelEncoderType2Parms encoder;
  tDecoderParms decoder;
};
static_assert(sizeof(tCodecBoardParms) == 253);
static_assert(offsetof(tCodecBoardParms, encoder) == 1);
static_assert(offsetof(tCodecBoardParms, decoder) == 241);

struct tRenderBoardParms {
  tDecoderParms decoder[2];  // chip 0, chip 1
};
static_assert(sizeof(tRenderBoardParms) == 24);

// One chip's host registers (low 16 bits each) and a 64-word window of its memory.
struct tChipRegisters {
  BYTE chipActive;  // Get: 1 when the chip serves a function of the current mode word
  BYTE skipMemory;  // Set: 0 writes the memory words, non-zero leaves memory alone
  WORD revision;
  WORD pllHigh;
  WORD pllLow;
  WORD bootMode;
  WORD busMode;
  WORD miscMode;
  WORD interruptEnable;
  WORD interruptFlags;
  WORD softwareInterruptCode;
  WORD gpio;  // high 16 bits of the chip's word at 0xFFFF1404
  WORD unused22;
  DWORD memoryAddress;
  DWORD memory[64];
};
static_assert(sizeof(tChipRegisters) == 284);
static_assert(offsetof(tChipRegisters, revision) == 2);
static_assert(offsetof(tChipRegisters, pllHigh) == 4);
static_assert(offsetof(tChipRegisters, pllLow) == 6);
static_assert(offsetof(tChipRegisters, bootMode) == 8);
static_assert(offsetof(tChipRegisters, busMode) == 10);
static_assert(offsetof(tChipRegisters, miscMode) == 12);
static_assert(offsetof(tChipRegisters, interruptEnable) == 14);
static_assert(offsetof(tChipRegisters, interruptFlags) == 16);
static_assert(offsetof(tChipRegisters, softwareInterruptCode) == 18);
static_assert(offsetof(tChipRegisters, gpio) == 20);
static_assert(offsetof(tChipRegisters, unused22) == 22);
static_assert(offsetof(tChipRegisters, memoryAddress) == 24);
static_assert(offsetof(tChipRegisters, memory) == 28);

struct tChipRegisterBlock {
  tChipRegisters chip[2];
};
static_assert(sizeof(tChipRegisterBlock) == 568);
static_assert(offsetof(tChipRegisterBlock, chip) + sizeof(tChipRegisters) == 284);

struct tI2CAccess {
  BYTE deviceAddress;  // 8-bit write form
  BYTE registerIndex;
  BYTE data;
  BYTE mode;  // 0 write now; other values select device and register for the following reads
};
static_assert(sizeof(tI2CAccess) == 4);
static_assert(offsetof(tI2CAccess, mode) == 3);

// Raw frame format (little-endian here; stream files carry the same four words big-endian).
struct tRawFrameFormat {
  WORD width;
  WORD height;
  WORD packing;  // ePixelPacking
  WORD fourth;   // only bits 0-6 are used
};
static_assert(sizeof(tRawFrameFormat) == 8);
static_assert(offsetof(tRawFrameFormat, height) == 2);
static_assert(offsetof(tRawFrameFormat, packing) == 4);
static_assert(offsetof(tRawFrameFormat, fourth) == 6);

struct tQueueStats {
  DWORD framesQueued;
  DWORD bytesQueued;
};
static_assert(sizeof(tQueueStats) == 8);
static_assert(offsetof(tQueueStats, bytesQueued) == 4);

#pragma pack(pop)

// Default decoder record: 00 01 00 03 00 00 00 00 00 10 00 01 (the codec filter uses video mode 4).
constexpr tDecoderParms DefaultDecoderParms(BYTE videoMode = VIDEOMODE_NTSC) {
  tDecoderParms parms{};
  parms.videoMode = videoMode;
  parms.decodeOption = 1;
  parms.fixed3 = 3;
  parms.control9 = 0x10;
  parms.streamFormat = 1;
  return parms;
}

constexpr bool CheckDecoderParameters(const tDecoderParms& parms) {
  return parms.decodeOption <= 2 && parms.fixed3 == 3;
}

constexpr tCaptureBoardParms DefaultCaptureBoardParms() {
  tCaptureBoardParms parms{};
  parms.keepHeader = 1;
  parms.encoder[0] = DefaultEncoderParms();
  parms.encoder[1] = DefaultEncoderParms();
  return parms;
}

constexpr tCodecBoardParms DefaultCodecBoardParms() {
  tCodecBoardParms parms{};
  parms.keepHeader = 1;
  parms.encoder = DefaultEncoderParms(VIDEOMODE_CUSTOM);
  parms.decoder = DefaultDecoderParms(VIDEOMODE_CUSTOM);
  return parms;
}

constexpr tRenderBoardParms DefaultRenderBoardParms() {
  tRenderBoardParms parms{};
  parms.decoder[0] = DefaultDecoderParms();
  parms.decoder[1] = DefaultDecoderParms();
  return parms;
}
