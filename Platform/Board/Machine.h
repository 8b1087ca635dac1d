#pragma once
// The machine's boards as PCI devices, for the kernel's boot.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Board/EvaluationBoard.h"
#include "Platform/Hardware/DeviceModel.h"

namespace board {

// The chip model this library builds, for every fitted chip.
ChipFactory DefaultChipFactory();

// One device per board of the machine description under systemRoot (see MachineDescription.h). A malformed
// description gives no devices and, when error is given, the reason.
std::vector<std::unique_ptr<hw::IPciDevice>> CreateMachineDevices(const std::filesystem::path& systemRoot,
                                                                  std::string* error = nullptr);
std::vector<std::unique_ptr<hw::IPciDevice>> CreateMachineDevices(const std::filesystem::path& systemRoot,
                                                                  const ChipFactory& chipFactory,
                                                                  std::string* error = nullptr);

// The board behind a device that CreateMachineDevices made (nullptr for any other device).
EvaluationBoard* AsBoard(hw::IPciDevice* device);

class CodecChip;
// The codec chip model behind a board's chip (its faults, statistics, reset), nullptr for another chip.
CodecChip* AsCodecChip(IChipLink* chip);

}  // namespace board
