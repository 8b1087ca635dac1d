#pragma once
// One board of the machine: its variant, what is fitted on it and the faults it has been given.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "Platform/Board/Chip/VideoTypes.h"

namespace board {

enum class BoardVariant {
  OneChipSd,  // chip 1 only, SD video chips
  TwoChipSd,  // both chips, SD video chips
  HdModule,   // both chips, SD video chips and the HD module
  HdVariant,  // both chips, the HD input and output devices on I2C
};

// Faults of one codec chip, carried out by the chip model.
struct ChipFaults {
  bool noRevision = false;  // the revision word reads 0
  bool noBoot = false;      // a start never reports a boot code
  bool lateBoot = false;    // the boot code comes after the driver's 150 ms
  bool wrongCode = false;   // each firmware reports the other one's boot code
  bool cutPixels = false;   // pictures to the pixel port lack their last 60 words
  bool anyCode = false;     // each firmware reports 0xFF10, the code of either
};

struct ChipConfig {
  bool fitted = false;
  ChipFaults faults;
  // The chip's encoder codes once per set of settings and then resends that code-stream: for benchmarks of
  // the driver without the coding load (see CodecChipConfig).
  bool reuseCodeStreams = false;
};

struct BoardConfig {
  BoardVariant variant = BoardVariant::HdModule;
  std::array<ChipConfig, 2> chips{};
  std::uint8_t decoderAddress = 0x88;       // SD video decoder: 0x88 or the alternative 0x40
  std::uint8_t encoderAddress = 0x54;       // SD video encoder: 0x54 or 0xD4
  std::set<std::uint8_t> silentI2cDevices;  // fitted but never acknowledge
  bool muxReadsBack = true;
  std::array<bool, 2> dmaStalls{};  // a channel that never moves data
  // The camera on the HD module's SDI input (the module follows whatever is connected).
  VideoStandard hdModuleInput = VideoStandard::Hd1080i;

  // The default configuration of a variant: its chips fitted, no faults.
  static BoardConfig ForVariant(BoardVariant variant);
};

const char* VariantName(BoardVariant variant);
std::optional<BoardVariant> VariantFromName(const std::string& name);

}  // namespace board
