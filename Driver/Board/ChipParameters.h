#pragma once
// Parameter programming of one codec chip: the record that belongs to the chip's function goes from its
// owner's parameter block into chip memory in chip form, every write verified. Encoder records are written
// group by group (only the groups that differ from the chip's copy, two of them through a handshake with the
// firmware); combined-image firmware takes a converted 482-byte record instead.
//
// The after-boot form (live false) runs from the deferred procedure call once the chip has reported its boot
// code; the live form (live true) while the function runs, and leaves the boot-only group alone.

#include "Driver/Board/ChipParameterOwner.h"
#include "Driver/Board/CodecChip.h"
#include "Driver/Logic/ChipRecordForm.h"

namespace tressil {

class ChipParameters {
 public:
  static constexpr ULONG kEncoderRecordAddress = 0x00057F00;
  static constexpr ULONG kRateWordAddress = 0x00057F08;
  static constexpr ULONG kHandshakeAddress = 0x00057F34;
  static constexpr ULONG kCombinedRecordAddress = 0x00057D00;
  static constexpr ULONG kDecoderRecordAddress = 0x00057F00;
  static constexpr ULONG kHostBlockAddress = 0xFFFF0400;
  static constexpr ULONG kHandshakeStepsBusy = 0x100;    // firmware not yet ready for group 3
  static constexpr ULONG kHandshakeStepsDone = 0x002;    // driver: group 3 written
  static constexpr ULONG kHandshakeWeightsBusy = 0x001;  // firmware not ready for group 4; driver: written
  static constexpr ULONG kHandshakePolls = 1000;

  explicit ChipParameters(CodecChip& chip) : chip_(chip) {}

  // The chip's function's record from its owner. No owner, or a function without parameters other than 0:
  // false. Function 0: true.
  bool Program(bool live);
  // The after-boot form under the owner's parameter lock: the deferred procedure call reads (and for the
  // codec writes) the owner's blocks while a Set may be storing them.
  bool ProgramAfterBoot();

  bool WriteEncoderRecord(const tZtcKelEncoderType2Parms& record, bool live);
  bool WriteCombinedRecord(const ChipRecordForm::CombinedBytes& combined);
  bool WriteDecoderRecord(const tDecoderParms& record);
  bool WriteHostBlock(const ULONG* block);
  void ReadHostBlock(ULONG* block);
  // size 0 asks for the size; a buffer smaller than needed gets size 0; else the record in host order and
  // size 240 (encoder) or 482 (combined, which needs a buffer of 484).
  void ReadEncoderRecord(BYTE* buffer, ULONG& size);
  void ReadCombinedRecord(BYTE* buffer, ULONG& size);

 private:
  bool WriteEncoderGroup(int group, const BYTE* record);
  // Whether the handshake bit is clear, polling up to 1000 times 1 us apart when wait is set.
  bool HandshakeClear(ULONG bit, bool wait);
  void SetHandshakeBit(ULONG bit);

  CodecChip& chip_;
};

}  // namespace tressil
