/*
 * Checks the driver's name and place, then calls the device callback before and after writing a
 * machine description.
 */
#include "Platform/Machine/SystemBoot.h"

#include <gtest/gtest.h>

#include <fstream>

#include "Platform/Board/Machine.h"
#include "Platform/Board/MachineDescription.h"
#include "Platform/Testing/TestEnvironment.h"

namespace {

TEST(SystemBoot, NamesTheBoardDriverBesideThePlatformLibrariesOnTheBoardsOfTheMachine) {
  const ztc::ks::BootConfiguration configuration = ztc::machine::SystemBootConfiguration();
  EXPECT_EQ(configuration.driverImage.filename(), "libTressil.so");
  // Compares the directories themselves, so different spellings of one path still match.
  EXPECT_TRUE(
      std::filesystem::equivalent(configuration.driverImage.parent_path(), ztc::testing::BinaryDir()));
  EXPECT_EQ(configuration.serviceName, "TRESSIL");
  ASSERT_TRUE(configuration.devices);
  // Without a description one board; the description is read at each boot, not when the configuration is
  // made.
  EXPECT_EQ(configuration.devices().size(), 1u);
  // The temporary stream closes at the end of the statement, so the text is on file before the
  // next call reads it.
  std::ofstream(ztc::testing::SystemRoot() / board::kMachineDescriptionFile)
      << "board two-chip-sd\nboard hd-module\n";
  // The same configuration object now yields two boards, one per line.
  const auto devices = configuration.devices();
  ASSERT_EQ(devices.size(), 2u);
  for (const auto& device : devices) EXPECT_NE(board::AsBoard(device.get()), nullptr);
}

}  // namespace
