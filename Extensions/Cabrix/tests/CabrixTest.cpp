// Cabrix: ICodecBoardSettings on the codec filter.
#include "Extensions/Common/tests/BoardExtensionTest.h"
#include "Include/BoardSettings.h"

namespace boardtest {
namespace {

// The cast is valid only for a pointer obtained by asking for KSPROPSETID_CodecBoard; it makes no
// check at run time.
ICodecBoardSettings* Codec(IUnknown* settings) {
  return static_cast<ICodecBoardSettings*>(settings);
}

// Changes the defaults in both the encoder and the decoder part, so a round trip of this record
// covers more than default values.
tCodecBoardParms SampleCodecParms() {
  tCodecBoardParms parms = DefaultCodecBoardParms();
  parms.keepHeader = 0;
  parms.encoder.videoMode = VIDEOMODE_PAL;
  parms.decoder.control10 = 0x5C;
  return parms;
}

// The entries must stand in the order of the interface's methods, because the shared test takes
// the position in this list as the slot in the function table. The sizes are plain numbers rather
// than sizeof, so a change in a record's layout makes the size check fail.
ExtensionCase CabrixCase() {
  return {
      "Cabrix.so",
      KSPROPSETID_CodecBoard,
      "TRESSIL KSProxy Extension Codec Interface Handler",
      "4CD3EB3FA4DE9247A60B28F98DD939BD",
      {
          {"GetCodecParams", KSPROPERTY_BOARD_CODECPARAMS, false, 253,
           [](IUnknown* s, void* b) { return Codec(s)->GetCodecParams(static_cast<tCodecBoardParms*>(b)); }},
          {"SetCodecParams", KSPROPERTY_BOARD_CODECPARAMS, true, 253,
           [](IUnknown* s, void* b) { return Codec(s)->SetCodecParams(static_cast<tCodecBoardParms*>(b)); },
           Bytes(SampleCodecParms())},
          {"SetRawFrameFormat", KSPROPERTY_BOARD_RAWFRAMEFORMAT, true, 8,
           [](IUnknown* s, void* b) { return Codec(s)->SetRawFrameFormat(static_cast<tRawFrameFormat*>(b)); },
           Bytes(tRawFrameFormat{1920, 1080, 2, 0x15})},
          {"GetRawFrameFormat", KSPROPERTY_BOARD_RAWFRAMEFORMAT, false, 8,
           [](IUnknown* s, void* b) {
             return Codec(s)->GetRawFrameFormat(static_cast<tRawFrameFormat*>(b));
           }},
          {"GetChipRegisters", KSPROPERTY_BOARD_CHIPREGISTERS, false, 568,
           [](IUnknown* s, void* b) {
             return Codec(s)->GetChipRegisters(static_cast<tChipRegisterBlock*>(b));
           }},
          {"SetChipRegisters", KSPROPERTY_BOARD_CHIPREGISTERS, true, 568,
           [](IUnknown* s, void* b) {
             // No sample is given here, so BufferFor fills the 568 bytes with its generated
             // pattern.
             return Codec(s)->SetChipRegisters(static_cast<tChipRegisterBlock*>(b));
           }},
      }};
}

}  // namespace

// Only the general suite is instantiated, since the method list above has no I2C entry.
INSTANTIATE_TEST_SUITE_P(Codec, BoardExtensionTest, ::testing::Values(CabrixCase()), PrintExtensionName);

}  // namespace boardtest
