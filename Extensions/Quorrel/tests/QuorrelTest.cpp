// Quorrel: ICaptureBoardSettings on the capture filter.
#include "Extensions/Common/tests/BoardExtensionTest.h"
#include "Include/BoardSettings.h"

namespace boardtest {
namespace {

// No QueryInterface happens here, so the argument must really point to an ICaptureBoardSettings.
ICaptureBoardSettings* Capture(IUnknown* settings) {
  return static_cast<ICaptureBoardSettings*>(settings);
}

// Starts from the defaults and makes the two encoder records differ, chroma in the first and luma
// in the second, so that a mix-up changes the bytes.
tCaptureBoardParms SampleEncoderParms() {
  tCaptureBoardParms parms = DefaultCaptureBoardParms();
  parms.keepHeader = 0;
  parms.encoder[0].videoMode = VIDEOMODE_1080I_CHROMA;
  parms.encoder[1].videoMode = VIDEOMODE_1080I_LUMA;
  return parms;
}

// Lists the capture calls for the shared tests, with the property id, direction and byte count
// expected for each. The parameter record's 481 bytes is an odd number, which is possible only
// with byte alignment; padding to 4 would make it 484 and fail the test.
ExtensionCase QuorrelCase() {
  return {"Quorrel.so",
          KSPROPSETID_CaptureBoard,
          "TRESSIL KSProxy Extension Capture Interface Handler",
          "61B8F9FDB6C21440A676F01AB361BE32",
          {
              {"GetEncoderParams", KSPROPERTY_BOARD_ENCODERPARAMS, false, 481,
               [](IUnknown* s, void* b) {
                 // The cast restores the type that the common lambda signature drops; the buffer
                 // must be as large as the record.
                 return Capture(s)->GetEncoderParams(static_cast<tCaptureBoardParms*>(b));
               }},
              {"SetEncoderParams", KSPROPERTY_BOARD_ENCODERPARAMS, true, 481,
               [](IUnknown* s, void* b) {
                 return Capture(s)->SetEncoderParams(static_cast<tCaptureBoardParms*>(b));
               },
               Bytes(SampleEncoderParms())},
              {"GetChipRegisters", KSPROPERTY_BOARD_CHIPREGISTERS, false, 568,
               [](IUnknown* s, void* b) {
                 return Capture(s)->GetChipRegisters(static_cast<tChipRegisterBlock*>(b));
               }},
              {"SetChipRegisters", KSPROPERTY_BOARD_CHIPREGISTERS, true, 568,
               [](IUnknown* s, void* b) {
                 // This entry gives no bytes to send, unlike SetEncoderParams and SetVideoInMode,
                 // which supply their own sample data.
                 return Capture(s)->SetChipRegisters(static_cast<tChipRegisterBlock*>(b));
               }},
              {"SetVideoInMode", KSPROPERTY_BOARD_VIDEOINMODE, true, 4,
               [](IUnknown* s, void* b) { return Capture(s)->SetVideoInMode(static_cast<ULONG*>(b)); },
               Bytes(VIDEOIN_COMPOSITE_6)},
              {"GetVideoInMode", KSPROPERTY_BOARD_VIDEOINMODE, false, 4,
               [](IUnknown* s, void* b) { return Capture(s)->GetVideoInMode(static_cast<ULONG*>(b)); }},
              {"GetI2C", KSPROPERTY_BOARD_I2C, false, 4,
               [](IUnknown* s, void* b) { return Capture(s)->GetI2C(static_cast<tI2CAccess*>(b)); }},
              {"SetI2C", KSPROPERTY_BOARD_I2C, true, 4,
               [](IUnknown* s, void* b) { return Capture(s)->SetI2C(static_cast<tI2CAccess*>(b)); }},
              {"GetReserved", KSPROPERTY_BOARD_RESERVED, false, 416,
               [](IUnknown* s, void* b) { return Capture(s)->GetReserved(static_cast<BYTE*>(b)); }},
              {"SetReserved", KSPROPERTY_BOARD_RESERVED, true, 416,
               [](IUnknown* s, void* b) { return Capture(s)->SetReserved(static_cast<BYTE*>(b)); }},
          }};
}

}  // namespace

// The extension has no fixture of its own: the shared suites run with this one case, and
// PrintExtensionName supplies the name shown for it.
INSTANTIATE_TEST_SUITE_P(Capture, BoardExtensionTest, ::testing::Values(QuorrelCase()), PrintExtensionName);
INSTANTIATE_TEST_SUITE_P(Capture, BoardExtensionI2cTest, ::testing::Values(QuorrelCase()),
                         PrintExtensionName);

}  // namespace boardtest
