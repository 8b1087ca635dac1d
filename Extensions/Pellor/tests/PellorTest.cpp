// Pellor: IRenderBoardSettings on the render filter.
#include "Extensions/Common/tests/BoardExtensionTest.h"
#include "Include/BoardSettings.h"
#include "Platform/Streaming/DeviceControl.h"

namespace boardtest {
namespace {

// An unchecked cast: the pointer must already be an IRenderBoardSettings handed out as IUnknown.
IRenderBoardSettings* Render(IUnknown* settings) {
  return static_cast<IRenderBoardSettings*>(settings);
}

// Gives the two decoders different video modes, so that swapped or half-copied records would show
// in a byte comparison.
tRenderBoardParms SampleDecoderParms() {
  tRenderBoardParms parms = DefaultRenderBoardParms();
  parms.decoder[0].videoMode = VIDEOMODE_1080I_CHROMA;
  parms.decoder[0].decodeOption = 2;
  parms.decoder[1].videoMode = VIDEOMODE_1080I_LUMA;
  parms.decoder[1].control9 = 0;
  return parms;
}

// Describes the extension to the shared tests. Each call entry holds a name, the property id,
// whether it sets, the size in bytes, a lambda making the call and, for some setters, the bytes to
// send. Sizes are written as numbers instead of sizeof, so a change in a record's layout makes the
// test fail.
ExtensionCase PellorCase() {
  return {"Pellor.so",
          KSPROPSETID_RenderBoard,
          "TRESSIL KSProxy Extension Render Interface Handler",
          "FA76E527A929C2439563ABEF38D7BFF9",
          {
              {"GetDecoderParams", KSPROPERTY_BOARD_DECODERPARAMS, false, 24,
               [](IUnknown* s, void* b) {
                 // The buffer arrives untyped and must hold at least the size named in this entry,
                 // since the handler passes on the full record size.
                 return Render(s)->GetDecoderParams(static_cast<tRenderBoardParms*>(b));
               }},
              {"SetDecoderParams", KSPROPERTY_BOARD_DECODERPARAMS, true, 24,
               [](IUnknown* s, void* b) {
                 return Render(s)->SetDecoderParams(static_cast<tRenderBoardParms*>(b));
               },
               Bytes(SampleDecoderParms())},
              {"GetChipRegisters", KSPROPERTY_BOARD_CHIPREGISTERS, false, 568,
               [](IUnknown* s, void* b) {
                 return Render(s)->GetChipRegisters(static_cast<tChipRegisterBlock*>(b));
               }},
              {"SetChipRegisters", KSPROPERTY_BOARD_CHIPREGISTERS, true, 568,
               [](IUnknown* s, void* b) {
                 return Render(s)->SetChipRegisters(static_cast<tChipRegisterBlock*>(b));
               }},
              {"SetVideoOutMode", KSPROPERTY_BOARD_VIDEOOUTMODE, true, 4,
               [](IUnknown* s, void* b) { return Render(s)->SetVideoOutMode(static_cast<ULONG*>(b)); },
               Bytes(VIDEOOUT_COMPOSITE_D)},
              {"GetVideoOutMode", KSPROPERTY_BOARD_VIDEOOUTMODE, false, 4,
               [](IUnknown* s, void* b) { return Render(s)->GetVideoOutMode(static_cast<ULONG*>(b)); }},
              {"GetQueueStats", KSPROPERTY_BOARD_QUEUESTATS, false, 8,
               [](IUnknown* s, void* b) { return Render(s)->GetQueueStats(static_cast<tQueueStats*>(b)); }},
              {"GetI2C", KSPROPERTY_BOARD_I2C, false, 4,
               [](IUnknown* s, void* b) { return Render(s)->GetI2C(static_cast<tI2CAccess*>(b)); }},
              {"SetI2C", KSPROPERTY_BOARD_I2C, true, 4,
               [](IUnknown* s, void* b) { return Render(s)->SetI2C(static_cast<tI2CAccess*>(b)); }},
          }};
}

class PellorTest : public BoardExtensionTest {
 protected:
  // Hides the base version to return the typed interface; the qualified call keeps it from calling
  // itself.
  IRenderBoardSettings* Settings() const { return Render(BoardExtensionTest::Settings()); }
};

TEST_P(PellorTest, RefusedDecoderRecordReportsTheDriversErrorAndChangesNothing) {
  tRenderBoardParms stored = SampleDecoderParms();
  // Stores a good record first, so there is a known state to compare with after the refusal.
  ASSERT_EQ(Settings()->SetDecoderParams(&stored), S_OK);
  tRenderBoardParms refused = stored;
  refused.decoder[1].fixed3 = 4;  // must be 3
  // A copy taken before the call, since the call gets a writable pointer and could alter the
  // caller's record.
  const tRenderBoardParms sent = refused;
  // Drops the request made by the successful set, so the count of 1 covers the refused call alone
  // and rules out a retry.
  filter_->requests.clear();
  EXPECT_EQ(Settings()->SetDecoderParams(&refused), ztc::ks::HresultFromStatus(STATUS_INVALID_PARAMETER));
  EXPECT_EQ(filter_->requests.size(), 1u);
  EXPECT_EQ(Bytes(refused), Bytes(sent));
  // Starts zeroed, so a match with the stored bytes must come from the read.
  tRenderBoardParms back{};
  ASSERT_EQ(Settings()->GetDecoderParams(&back), S_OK);
  EXPECT_EQ(Bytes(back), Bytes(stored));
}

TEST_P(PellorTest, QueueStatisticsAreTheRenderPinsCounters) {
  // Two different values, so that exchanged counters would be noticed.
  filter_->driver.queueStats = {1234, 5678901};
  tQueueStats stats{};
  ASSERT_EQ(Settings()->GetQueueStats(&stats), S_OK);
  EXPECT_EQ(stats.framesQueued, 1234u);
  EXPECT_EQ(stats.bytesQueued, 5678901u);
}

}  // namespace

// Tests belong to the suite they are written for and are not inherited by a derived fixture, so
// the shared suites are instantiated beside PellorTest.
INSTANTIATE_TEST_SUITE_P(Render, BoardExtensionTest, ::testing::Values(PellorCase()), PrintExtensionName);
INSTANTIATE_TEST_SUITE_P(Render, BoardExtensionI2cTest, ::testing::Values(PellorCase()), PrintExtensionName);
INSTANTIATE_TEST_SUITE_P(Render, PellorTest, ::testing::Values(PellorCase()), PrintExtensionName);

}  // namespace boardtest
