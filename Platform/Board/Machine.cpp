/*
 * Turns the board list read from the system root into one EvaluationBoard per entry, in list
 * order. The shorter overload supplies the default chip factory and hands over to the longer one.
 * A failed load gives an empty vector, just as a description without boards does, so a caller that
 * must tell the two apart has to pass an error string.
 */
#include "Platform/Board/Machine.h"

#include <cstdio>

#include "Platform/Board/MachineDescription.h"

namespace board {

std::vector<std::unique_ptr<hw::IPciDevice>> CreateMachineDevices(const std::filesystem::path& systemRoot,
                                                                  std::string* error) {
  return CreateMachineDevices(systemRoot, DefaultChipFactory(), error);
}

std::vector<std::unique_ptr<hw::IPciDevice>> CreateMachineDevices(const std::filesystem::path& systemRoot,
                                                                  const ChipFactory& chipFactory,
                                                                  std::string* error) {
  std::vector<BoardConfig> boards;
  std::string message;
  std::vector<std::unique_ptr<hw::IPciDevice>> devices;
  if (!LoadMachineDescription(systemRoot, boards, message)) {
    if (error) {
      *error = message;
    } else {
      std::fprintf(stderr, "board: %s\n", message.c_str());
    }
    return devices;
  }
  for (const BoardConfig& config : boards)
    devices.push_back(std::make_unique<EvaluationBoard>(config, chipFactory));
  return devices;
}

EvaluationBoard* AsBoard(hw::IPciDevice* device) {
  return dynamic_cast<EvaluationBoard*>(device);
}

}  // namespace board
