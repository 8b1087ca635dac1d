#include "Driver/Board/ChipParameters.h"

#include <cstring>

#include "Driver/Base/PollTimer.h"
#include "Driver/Logic/ModeWord.h"

namespace tressil {

bool ChipParameters::Program(bool live) {
  auto* owner = static_cast<ChipParameterOwner*>(chip_.Owner());
  if (owner == nullptr) return false;
  const LONG index = chip_.Index();
  const ULONG function = FunctionOfChip(chip_.ModeWord(), static_cast<ULONG>(index));
  switch (function) {
    case kFunctionIdle:
      return true;
    case kFunctionEncodeRaw: {
      tCodecBoardParms* codec = owner->CodecParameters();
      ULONG* host = owner->HostParameterBlock();
      if (codec == nullptr || host == nullptr) return false;
      return WriteEncoderRecord(codec->encoder, live) && WriteHostBlock(host);
    }
    case kFunctionDecodeSd:
    case kFunctionDecode720:
    case kFunctionDecode1080: {
      tCodecBoardParms* codec = owner->CodecParameters();
      ULONG* host = owner->HostParameterBlock();
      if (codec == nullptr || host == nullptr) return false;
      if (codec->decoder.outputSelect != 0) codec->decoder.outputSelect = index == 0 ? 2 : 1;
      return WriteDecoderRecord(codec->decoder) && WriteHostBlock(host);
    }
    case kFunctionCaptureNtsc:
    case kFunctionCapturePal:
    case kFunctionCapture1080:
    case kFunctionCapture720:
    case kFunctionCapture1080At25: {
      tCaptureBoardParms* capture = owner->CaptureParameters();
      if (capture == nullptr || index < 0 || index > 1) return false;
      const tZtcKelEncoderType2Parms& half = capture->encoder[index];
      if (chip_.FirmwareKind() != eFirmwareKind::kCombined) return WriteEncoderRecord(half, live);
      const ChipRecordForm::CombinedBytes combined = ChipRecordForm::BuildCombined(half);
      return live ? true : WriteCombinedRecord(combined);
    }
    case kFunctionRenderNtsc:
    case kFunctionRenderPal:
    case kFunctionRender1080:
    case kFunctionRender720:
    case kFunctionRenderTwoChip: {
      tRenderBoardParms* render = owner->RenderParameters();
      if (render == nullptr || index < 0 || index > 1) return false;
      return WriteDecoderRecord(render->decoder[index]);
    }
    default:
      return false;
  }
}

bool ChipParameters::ProgramAfterBoot() {
  auto* owner = static_cast<ChipParameterOwner*>(chip_.Owner());
  SpinLock* lock = owner == nullptr ? nullptr : owner->ParameterLock();
  if (lock == nullptr) return Program(false);
  SpinLockGuard guard(*lock);
  return Program(false);
}

void ChipParameters::ReadEncoderRecord(BYTE* buffer, ULONG& size) {
  if (size == 0) {
    size = ChipRecordForm::kEncoderBytes;
    return;
  }
  if (buffer == nullptr || size < ChipRecordForm::kEncoderBytes) {
    size = 0;
    return;
  }
  ULONG words[ChipRecordForm::kEncoderWords];
  chip_.ReadMemory(kEncoderRecordAddress, words, ChipRecordForm::kEncoderWords);
  ChipRecordForm::EncoderFromChip(words, buffer);
  size = ChipRecordForm::kEncoderBytes;
}

void ChipParameters::ReadCombinedRecord(BYTE* buffer, ULONG& size) {
  if (size == 0) {
    size = ChipRecordForm::kCombinedBufferBytes;
    return;
  }
  if (buffer == nullptr || size < ChipRecordForm::kCombinedBufferBytes) {
    size = 0;
    return;
  }
  ULONG words[ChipRecordForm::kCombinedWords];
  chip_.ReadMemory(kCombinedRecordAddress, words, ChipRecordForm::kCombinedWords);
  ChipRecordForm::CombinedFromChip(words, buffer);
  size = ChipRecordForm::kCombinedBytes;
}

bool ChipParameters::HandshakeClear(ULONG bit, bool wait) {
  PollTimer timer(kHandshakePolls, 1);
  for (;;) {
    ULONG word = 0;
    chip_.ReadMemory(kHandshakeAddress, &word, 1);
    if ((word & bit) == 0) return true;
    if (!wait || !timer.Wait()) return false;
  }
}

void ChipParameters::SetHandshakeBit(ULONG bit) {
  ULONG word = 0;
  chip_.ReadMemory(kHandshakeAddress, &word, 1);
  chip_.WriteWord(kHandshakeAddress, word | bit);
}

bool ChipParameters::WriteEncoderGroup(int group, const BYTE* record) {
  ChipRecordForm::EncoderBytes copy{};
  ULONG size = static_cast<ULONG>(copy.size());
  ReadEncoderRecord(copy.data(), size);
  const ChipRecordForm::EncoderBytes merged = ChipRecordForm::MergeGroup(group, record, copy.data());
  ULONG words[ChipRecordForm::kEncoderWords];
  ChipRecordForm::EncoderToChip(merged.data(), words);
  return chip_.WriteMemoryVerified(kEncoderRecordAddress, words, ChipRecordForm::kEncoderWords);
}

bool ChipParameters::WriteEncoderRecord(const tZtcKelEncoderType2Parms& parms, bool live) {
  const auto* record = reinterpret_cast<const BYTE*>(&parms);
  ChipRecordForm::EncoderBytes copy{};
  ULONG size = static_cast<ULONG>(copy.size());
  ReadEncoderRecord(copy.data(), size);
  bool changed[ChipRecordForm::kGroupCount] = {};
  for (int group :
       {ChipRecordForm::kGroupBootOnly, ChipRecordForm::kGroupSteps, ChipRecordForm::kGroupWeights,
        ChipRecordForm::kGroupLayers, ChipRecordForm::kGroupRateTarget}) {
    changed[group] = ChipRecordForm::GroupChanged(group, record, copy.data());
  }
  if (changed[ChipRecordForm::kGroupRateTarget]) {
    // The rate word alone; the group writes below verify the record as a whole.
    chip_.WriteWord(kRateWordAddress, parms.rateWord);
  }
  bool result = true;
  if (changed[ChipRecordForm::kGroupBootOnly] && !live) {
    result = WriteEncoderGroup(ChipRecordForm::kGroupBootOnly, record);
  }
  if (changed[ChipRecordForm::kGroupLayers]) {
    result = WriteEncoderGroup(ChipRecordForm::kGroupLayers, record) && result;
  }
  if (changed[ChipRecordForm::kGroupSteps]) {
    if (!live) {
      if (result && HandshakeClear(kHandshakeStepsBusy, true)) {
        result = WriteEncoderGroup(ChipRecordForm::kGroupSteps, record);
        SetHandshakeBit(kHandshakeStepsDone);
      } else {
        result = false;
      }
    } else if (HandshakeClear(kHandshakeStepsBusy, false)) {
      result = WriteEncoderGroup(ChipRecordForm::kGroupSteps, record) && result;
    } else {
      result = false;
    }
  }
  if (changed[ChipRecordForm::kGroupWeights]) {
    if (!live) {
      if (result && HandshakeClear(kHandshakeWeightsBusy, true)) {
        result = WriteEncoderGroup(ChipRecordForm::kGroupWeights, record);
        SetHandshakeBit(kHandshakeWeightsBusy);
      } else {
        result = false;
      }
    } else {
      result = HandshakeClear(kHandshakeWeightsBusy, false) && result &&
               WriteEncoderGroup(ChipRecordForm::kGroupWeights, record);
    }
  }
  return result;
}

bool ChipParameters::WriteCombinedRecord(const ChipRecordForm::CombinedBytes& combined) {
  ChipRecordForm::CombinedBytes current{};
  ULONG size = static_cast<ULONG>(current.size());
  ReadCombinedRecord(current.data(), size);
  for (std::size_t i = 0; i < ChipRecordForm::kCombinedBytes; ++i) {
    if (ChipRecordForm::InCombinedMask(i)) current[i] = combined[i];
  }
  ULONG words[ChipRecordForm::kCombinedWords];
  ChipRecordForm::CombinedToChip(current.data(), words);
  return chip_.WriteMemoryVerified(kCombinedRecordAddress, words, ChipRecordForm::kCombinedWords);
}

bool ChipParameters::WriteDecoderRecord(const tDecoderParms& record) {
  ULONG words[ChipRecordForm::kDecoderWords];
  ChipRecordForm::DecoderToChip(reinterpret_cast<const BYTE*>(&record), words);
  return chip_.WriteMemoryVerified(kDecoderRecordAddress, words, ChipRecordForm::kDecoderWords);
}

bool ChipParameters::WriteHostBlock(const ULONG* block) {
  return chip_.WriteMemoryVerified(kHostBlockAddress, block, ChipParameterOwner::kHostBlockWords);
}

void ChipParameters::ReadHostBlock(ULONG* block) {
  chip_.ReadMemory(kHostBlockAddress, block, ChipParameterOwner::kHostBlockWords);
}

}  // namespace tressil
