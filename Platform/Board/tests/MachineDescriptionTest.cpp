// The machine description file and the devices built from it.

#include <gtest/gtest.h>

#include <fstream>

#include "Platform/Board/BoardRegistry.h"
#include "Platform/Board/Machine.h"
#include "Platform/Board/MachineDescription.h"
#include "Platform/Testing/TestEnvironment.h"

namespace board {
namespace {

// Checks how machine.txt text becomes BoardConfig entries, and how those become live boards.
// Parsing is all or nothing: one bad line leaves the result empty and the error names the line.
// CreateMachineDevices builds one default board when there is no file, and the boards it returns
// can be looked up through LiveBoard for as long as the device list owns them. The tests therefore
// compare the list with the registry after each change.
TEST(MachineDescriptionTest, ParsesBoardsAndTheirOptions) {
  std::vector<BoardConfig> boards;
  std::string error;
  ASSERT_TRUE(
      ParseMachineDescription("# two boards\n"
                              "board one-chip-sd decoder=0x40 encoder=0xD4 i2c-silent=0x40,0xd4\n"
                              "\n"
                              "  board hd-variant chip0=no-revision chip1=late-boot,wrong-code "
                              "mux=no-readback dma-stall=1 # x\n"
                              "board hd-module chip0=absent chip1=no-boot hd-input=720p\n",
                              boards, error))
      << error;
  ASSERT_EQ(boards.size(), 3u);
  EXPECT_EQ(boards[0].variant, BoardVariant::OneChipSd);
  // No option asked for this: the one-chip variant itself leaves chip 0 out, while boards[2] gets
  // the same result from chip0=absent.
  EXPECT_FALSE(boards[0].chips[0].fitted);
  EXPECT_TRUE(boards[0].chips[1].fitted);
  EXPECT_EQ(boards[0].decoderAddress, 0x40);
  EXPECT_EQ(boards[0].encoderAddress, 0xD4);
  EXPECT_EQ(boards[0].silentI2cDevices, (std::set<std::uint8_t>{0x40, 0xD4}));
  EXPECT_EQ(boards[1].variant, BoardVariant::HdVariant);
  EXPECT_TRUE(boards[1].chips[0].faults.noRevision);
  EXPECT_TRUE(boards[1].chips[1].faults.lateBoot);
  EXPECT_TRUE(boards[1].chips[1].faults.wrongCode);
  EXPECT_FALSE(boards[1].muxReadsBack);
  // The option's value is a channel number, not a switch, so dma-stall=1 stalls channel 1 and
  // leaves channel 0 running.
  EXPECT_EQ(boards[1].dmaStalls, (std::array<bool, 2>{false, true}));
  EXPECT_FALSE(boards[2].chips[0].fitted);
  EXPECT_TRUE(boards[2].chips[1].faults.noBoot);
  EXPECT_EQ(boards[2].hdModuleInput, VideoStandard::Hd720p);
  // This line had no hd-input option, so it shows the default.
  EXPECT_EQ(boards[1].hdModuleInput, VideoStandard::Hd1080i);
}

TEST(MachineDescriptionTest, RefusesMalformedLinesNamingThem) {
  for (const char* text :
       {"board three-chip\n", "boards hd-module\n", "board hd-module chip0=melted\n",
        "board hd-module decoder=0x42\n", "board hd-module dma-stall=2\n", "board hd-module hd-input=480p\n",
        "board hd-module\nboard hd-module mux\n", "board hd-module chip1=late-boot:200\n"}) {
    std::vector<BoardConfig> boards;
    std::string error;
    EXPECT_FALSE(ParseMachineDescription(text, boards, error)) << text;
    // The text with two boards matters here: its first line is valid, yet that board must not be
    // kept when the second line fails.
    EXPECT_TRUE(boards.empty());
    EXPECT_NE(error.find("machine.txt line "), std::string::npos) << error;
  }
}

TEST(MachineDescriptionTest, MachineDevicesFollowTheFileOrTheDefault) {
  const auto root = ztc::testing::SystemRoot();
  auto devices = CreateMachineDevices(root);
  ASSERT_EQ(devices.size(), 1u);  // no file: one board with two chips and the HD module
  EXPECT_EQ(AsBoard(devices[0].get())->Config().variant, BoardVariant::HdModule);
  EXPECT_EQ(LiveBoard(0), AsBoard(devices[0].get()));
  EXPECT_EQ(devices[0]->WindowCount(), 2u);
  EXPECT_GE(devices[0]->WindowSize(0), 0x100u);
  // The window must reach past the last register used through it: a 4-byte access at 0x70C ends at
  // 0x710.
  EXPECT_GE(devices[0]->WindowSize(1), 0x710u);
  // Destroying the devices must also take their boards out of the registry, or LiveBoard would
  // hand out a dangling pointer.
  devices.clear();
  EXPECT_EQ(LiveBoard(0), nullptr);

  std::ofstream(root / "machine.txt") << "board two-chip-sd\nboard one-chip-sd\n";
  devices = CreateMachineDevices(root);
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(AsBoard(devices[1].get())->Config().variant, BoardVariant::OneChipSd);
  EXPECT_EQ(LiveBoards().size(), 2u);

  // Opening the stream truncates the file, so only these two lines remain. The valid first one
  // must not yield a device.
  std::ofstream(root / "machine.txt") << "board two-chip-sd\nbored\n";
  std::string error;
  EXPECT_TRUE(CreateMachineDevices(root, &error).empty());
  EXPECT_NE(error.find("line 2"), std::string::npos);
}

TEST(MachineDescriptionTest, ADescriptionThatCannotBeOneIsSaidAndGivesNoBoards) {
  namespace fs = std::filesystem;
  const fs::path file = ztc::testing::SystemRoot() / "machine.txt";
  struct Case {
    const char* what;
    void (*make)(const fs::path&);
    const char* said;
  };
  const Case cases[] = {
      {"empty", [](const fs::path& path) { std::ofstream{path}; }, " is empty: the machine has no boards"},
      {"folder", [](const fs::path& path) { fs::create_directory(path); },
       " is a folder, not a machine description: the machine has no boards"},
      {"dangling link",
       [](const fs::path& path) { fs::create_symlink(path.parent_path() / "gone.txt", path); },
       " is a link to "},
  };
  for (const auto& c : cases) {
    fs::remove_all(file);
    c.make(file);
    std::string error;
    EXPECT_TRUE(CreateMachineDevices(ztc::testing::SystemRoot(), &error).empty()) << c.what;
    EXPECT_EQ(error.rfind(file.string() + c.said, 0), 0u) << c.what << ": " << error;
    // Without a caller to take the message, it goes to the system log.
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(CreateMachineDevices(ztc::testing::SystemRoot()).empty()) << c.what;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "board: " + error + "\n") << c.what;
  }
}

}  // namespace
}  // namespace board
