// The board control register, the HD module's control register and its pairing of the two chips, and the
// chip index check, on the simulated board.

#include <gtest/gtest.h>

#include "Driver/Board/BoardControl.h"
#include "Driver/Board/CodecChip.h"
#include "Driver/Board/HdModule.h"
#include "Driver/tests/SimulatedBoard.h"

namespace tressil {
namespace {

using board::BoardConfig;
using board::BoardVariant;

TEST(BoardStart, ChipIndexesBeyondTheBoardAreRefused) {
  testing::SimulatedBoard simulated(BoardConfig::ForVariant(BoardVariant::TwoChipSd));
  BoardControl control;
  // The control is initialized first so that the refusals below can only come from the argument
  // under test.
  ASSERT_EQ(control.Initialize(simulated.Window1()), STATUS_SUCCESS);
  CodecChip chip;
  // Chip 2 would address the I2C controller's registers.
  EXPECT_EQ(chip.Initialize(2, simulated.Window1(), &control), STATUS_UNSUCCESSFUL);
  EXPECT_EQ(chip.Initialize(-1, simulated.Window1(), &control), STATUS_UNSUCCESSFUL);
  // Index 0 is valid here, so the missing window alone causes the refusal, as the missing control
  // does in the next call.
  EXPECT_EQ(chip.Initialize(0, nullptr, &control), STATUS_UNSUCCESSFUL);
  EXPECT_EQ(chip.Initialize(0, simulated.Window1(), nullptr), STATUS_UNSUCCESSFUL);
  EXPECT_FALSE(chip.Present());
}

TEST(BoardControlRegister, InitializationAndPulsesKeepTheOtherBits) {
  testing::SimulatedBoard simulated(BoardConfig::ForVariant(BoardVariant::TwoChipSd));
  const RegisterWindow* window = simulated.Window1();
  // Starts with bits 0-11 set, bits 12-15 clear and a recognizable high half, so that a change to
  // any group shows up.
  window->Write32(BoardControl::kRegister, 0xABCD0000 | 0x0FFF);
  BoardControl control;
  // A refused initialization leaves the object usable: the same control initializes properly on
  // the next line.
  EXPECT_EQ(control.Initialize(nullptr), STATUS_UNSUCCESSFUL);
  ASSERT_EQ(control.Initialize(window), STATUS_SUCCESS);
  // Bit 11 read back as 1 and was cleared; bits 12-15 are released; the high half is kept.
  EXPECT_EQ(window->Read32(BoardControl::kRegister), 0xABCD0000u | 0x07FF);
  // Taken after initialization, so it holds 0xABCD07FF, the resting value that the pulses must
  // restore.
  const ULONG before = window->Read32(BoardControl::kRegister);
  control.PulseLines46();
  control.PulseLines56();
  control.PulseLowGroup();
  control.PulseLine8();
  EXPECT_EQ(window->Read32(BoardControl::kRegister), before);
  const std::vector<std::uint32_t> writes = simulated.Board().Registers().BoardControlWrites();
  // Four pulses of a low and a high write make eight; the assert also protects the indexing from
  // the end below.
  ASSERT_GE(writes.size(), 8u);
  // The last pulse: line 8 low, then high again.
  EXPECT_EQ(writes[writes.size() - 2], before & ~0x100u);
  EXPECT_EQ(writes.back(), before);
}

TEST(HdModuleOnBoard, ControlRegisterAndPairingOfBothChipsFrameAfterFrame) {
  for (BoardVariant variant : {BoardVariant::HdModule, BoardVariant::HdVariant}) {
    testing::SimulatedBoard simulated(BoardConfig::ForVariant(variant));
    const RegisterWindow* window = simulated.Window1();
    HdModule module;
    ASSERT_EQ(module.Initialize(window), STATUS_SUCCESS);
    // Has to precede Enable, whose effect on the low two bits depends on the variant.
    module.SetVariant(variant == BoardVariant::HdVariant);
    // Presets bit 1 so that Enable is seen to clear it: 2 becomes 1 on the HD module and 0 on the
    // variant.
    window->Write32(HdModule::kControl, 0x2);
    module.Enable();
    EXPECT_EQ(window->Read32(HdModule::kControl) & 0x3, variant == BoardVariant::HdVariant ? 0u : 0x1u);
    for (int frame = 0; frame < 3; ++frame) {
      // Index 2 is outside the pair and must not count towards it, or chip 0 on the next line
      // would seem to complete the frame.
      EXPECT_FALSE(module.MarkChipDone(2));
      EXPECT_FALSE(module.MarkChipDone(0)) << frame;
      // The second chip of the pair makes the call return true, which tells the caller that both
      // are done.
      EXPECT_TRUE(module.MarkChipDone(1)) << frame;
      // Clears the marks so that the next frame needs both chips again; a leftover mark of chip 1
      // would let chip 0 complete it alone.
      module.Release();
      EXPECT_EQ(module.SignalledMask(), 0u);
      EXPECT_EQ(window->Read32(HdModule::kControl) & 0x3, variant == BoardVariant::HdVariant ? 3u : 0x3u);
      // The HD module is enabled again for each frame, while the variant goes through the
      // remaining frames without another Enable and must still read 3 after each Release.
      if (variant == BoardVariant::HdModule) module.Enable();
    }
    // Disable has to clear both bits whatever state the loop left, which for the variant is 3.
    module.Disable();
    EXPECT_EQ(window->Read32(HdModule::kControl) & 0x3, 0u);
  }
  HdModule none;
  EXPECT_EQ(none.Initialize(nullptr), STATUS_UNSUCCESSFUL);
}

}  // namespace
}  // namespace tressil
