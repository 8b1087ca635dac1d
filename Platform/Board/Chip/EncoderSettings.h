#pragma once
// What the encoder firmware takes from its parameter record in chip memory: the 240-byte record of the
// raw-image firmware at 0x00057F00 or the 482-byte record of the combined-image firmware at 0x00057D00,
// both in the chip's byte order (big-endian per field width). Also the conversions that the firmware image
// builder uses to lay default records into an image.

#include <array>
#include <cstdint>
#include <vector>

#include "Include/EncoderParms.h"

namespace board {

constexpr std::uint32_t kEncoderRecordAddress = 0x00057F00;
constexpr std::uint32_t kCombinedRecordAddress = 0x00057D00;
constexpr std::uint32_t kHandshakeAddress = 0x00057F34;
constexpr std::size_t kEncoderRecordBytes = 240;
constexpr std::size_t kCombinedRecordBytes = 482;
constexpr std::size_t kDecoderRecordBytes = 12;

struct EncoderSettings {
  int videoMode = VIDEOMODE_NTSC;
  int precision = 10;  // bits per sample: 8, 10 or 12
  int transformLevels = 5;
  int codeBlockWidth = 64;
  int codeBlockHeight = 32;
  int waveletKernel = 0;  // 0 9/7 irreversible, 1 5/3 reversible, 2 5/3 irreversible
  int rateMode = RATEMODE_TARGET_SIZE;
  std::uint32_t rateTarget = 32768;
  int progressionOrder = 0;  // 0 LRCP .. 4 CPRL
  int streamFormat = STREAMFORMAT_J2C;
  bool suppressHeader = false;
  bool eph = false;
  bool sop = false;
  bool plt = false;
  bool ppt = false;
  std::vector<std::uint32_t> layerValues;  // multi-layer values, as many as the record carries

  bool operator==(const EncoderSettings&) const = default;
};

// The host record in chip form (bytes by field width) and back.
std::array<std::uint8_t, kEncoderRecordBytes> EncoderRecordToChipForm(const tZtcKelEncoderType2Parms& record);
tZtcKelEncoderType2Parms EncoderRecordFromChipForm(const std::uint8_t* chipForm);

// The combined-image record (in chip form, 484 bytes: 121 words) for a host record, laid out as the
// combined firmware reads it.
std::vector<std::uint8_t> CombinedRecordChipForm(const tZtcKelEncoderType2Parms& record);

EncoderSettings SettingsFromEncoderRecord(const std::uint8_t* chipForm);   // 240 bytes
EncoderSettings SettingsFromCombinedRecord(const std::uint8_t* chipForm);  // 482 bytes

}  // namespace board
