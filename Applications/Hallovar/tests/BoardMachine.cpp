#include "Applications/Hallovar/tests/BoardMachine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Driver/tests/FirmwareImages.h"
#include "Driver/tests/SimulatedBoard.h"
#include "Filters/Common/Testing/CodeStreams.h"
#include "Platform/Board/BoardRegistry.h"
#include "Platform/Board/EvaluationBoard.h"
#include "Platform/Com/Unknown.h"
#include "Platform/Streaming/DeviceControl.h"
#include "Platform/Testing/TestEnvironment.h"

namespace hallovar_testing {

void InstallBoardMachine() {
  tressil::testing::WriteRawFirmware();
  WriteMachine("board two-chip-sd\n");
  for (const char* plugin : {"Quorrel.so", "Pellor.so", "Vessenor.so", "Corrasin.so", "Nasprel.so"})
    ASSERT_EQ(ztc::testing::RegisterPlugin(plugin), S_OK) << plugin;
}

void ShutdownMachine() {
  ztc::ks::ShutdownDevices();
}

void WriteMachine(const char* description) {
  tressil::testing::WriteMachineDescription(description);
}

std::uint64_t Shown(int board) {
  return board::LiveBoard(board)->DefaultVideoSink()->Count();
}

std::filesystem::path WriteClip(int count, unsigned char videoMode) {
  const std::vector<BYTE> file = filters_testing::MakeCompressedStreamFile(count, videoMode);
  const auto path = ztc::testing::WorkDir() / "clip.bin";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return path;
}

std::string ErrorLog() {
  // Without a log file this gives an empty string, the same as an empty log.
  std::ifstream in("VR_Error_Log.txt");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace hallovar_testing
