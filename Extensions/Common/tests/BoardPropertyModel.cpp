/*
 * Answers property requests the way one filter's driver handler would, so tests can run without a
 * board. Answer takes the model's lock, screens the request against the table behind RecordSize,
 * then hands it to AnswerGet or AnswerSet. A Set changes the stored records, the I2C registers or
 * the I2C selection, and a later Get reads them back, while chip registers are computed and queue
 * counters come from a public field.
 */
#include "Extensions/Common/tests/BoardPropertyModel.h"

#include <algorithm>
#include <cstring>

#include "Include/BoardProperties.h"

namespace boardtest {

namespace {

constexpr DWORD kRequestHeader = 24;  // the KSPROPERTY in front of the instance data

// Ids 0 to 3 answer an empty Get with their size; the higher ids treat an empty buffer as merely
// too short.
bool IsFixedSizeGet(DWORD id) {
  return id <= KSPROPERTY_BOARD_CHIPREGISTERS;
}

}  // namespace

// The set is compared by value and must match together with the id. Zero doubles as "not listed":
// capture id 1 gives 0, render id 1 the decoder record's size.
DWORD RecordSize(const GUID& set, DWORD id) {
  struct Item {
    const GUID* set;
    DWORD id;
    DWORD size;
  };
  static const Item items[] = {
      {&KSPROPSETID_CaptureBoard, 0, sizeof(tCaptureBoardParms)},
      {&KSPROPSETID_CaptureBoard, 3, sizeof(tChipRegisterBlock)},
      {&KSPROPSETID_CaptureBoard, 4, sizeof(ULONG)},
      {&KSPROPSETID_CaptureBoard, 7, sizeof(tI2CAccess)},
      {&KSPROPSETID_CaptureBoard, 8, kBoardReservedPropertySize},
      {&KSPROPSETID_CodecBoard, 2, sizeof(tCodecBoardParms)},
      {&KSPROPSETID_CodecBoard, 3, sizeof(tChipRegisterBlock)},
      {&KSPROPSETID_CodecBoard, 5, sizeof(tRawFrameFormat)},
      {&KSPROPSETID_CodecBoard, 7, sizeof(tI2CAccess)},
      {&KSPROPSETID_CodecBoard, 8, kBoardReservedPropertySize},
      {&KSPROPSETID_RenderBoard, 1, sizeof(tRenderBoardParms)},
      {&KSPROPSETID_RenderBoard, 3, sizeof(tChipRegisterBlock)},
      {&KSPROPSETID_RenderBoard, 4, sizeof(ULONG)},
      {&KSPROPSETID_RenderBoard, 6, sizeof(tQueueStats)},
      {&KSPROPSETID_RenderBoard, 7, sizeof(tI2CAccess)},
      {&KSPROPSETID_RenderBoard, 8, kBoardReservedPropertySize},
  };
  for (const Item& item : items) {
    if (*item.set == set && item.id == id) return item.size;
  }
  return 0;
}

NTSTATUS BoardPropertyModel::Answer(const GUID& set, DWORD id, bool isSet, const BYTE* instance,
                                    DWORD instanceLength, BYTE* data, DWORD dataLength, DWORD* returned) {
  // Held for the whole request, since both helpers touch the shared maps without locking.
  std::lock_guard lock(lock_);
  *returned = 0;
  if (failWith != 0) return failWith;
  // The class driver: only the ids of the filter's own set reach a handler.
  if (set != boardSet_ || RecordSize(set, id) == 0) return STATUS_NOT_FOUND;
  if (data == nullptr && dataLength > 0) return STATUS_INVALID_PARAMETER;
  // The codec table lists the I2C and reserved ids with the render handler, which refuses the codec set.
  if (set == KSPROPSETID_CodecBoard && id >= KSPROPERTY_BOARD_I2C) return STATUS_NOT_IMPLEMENTED;
  return isSet ? AnswerSet(id, data, dataLength)
               : AnswerGet(id, instance, instanceLength, data, dataLength, returned);
}

NTSTATUS BoardPropertyModel::AnswerGet(DWORD id, const BYTE* instance, DWORD instanceLength, BYTE* data,
                                       DWORD dataLength, DWORD* returned) {
  const DWORD size = RecordSize(boardSet_, id);
  // The header counts towards the length, so 544 instance bytes are enough for the 568-byte block.
  // This comes before the size query, which therefore needs the instance data too.
  if (id == KSPROPERTY_BOARD_CHIPREGISTERS && kRequestHeader + instanceLength < sizeof(tChipRegisterBlock))
    return STATUS_INVALID_PARAMETER;
  if (IsFixedSizeGet(id)) {
    if (dataLength == 0) {
      *returned = size;
      return STATUS_BUFFER_OVERFLOW;
    }
    if (dataLength < size) return STATUS_BUFFER_TOO_SMALL;
  } else if (dataLength < size) {
    return STATUS_BUFFER_TOO_SMALL;
  }
  switch (id) {
    case KSPROPERTY_BOARD_CHIPREGISTERS: {
      // Zeroed so that fields not filled below, such as skipMemory, go back as 0.
      tChipRegisterBlock block{};
      tChipRegisterBlock callers{};
      std::memcpy(&callers, instance, std::min<DWORD>(instanceLength, sizeof(callers)));
      for (int chip = 0; chip < 2; ++chip) {
        tChipRegisters& registers = block.chip[chip];
        registers.chipActive = chip == 1;
        registers.revision = static_cast<WORD>(0x0740 + chip);
        registers.pllHigh = 0x0012;
        registers.pllLow = 0x3456;
        registers.memoryAddress = callers.chip[chip].memoryAddress;
        // With a window at 0x00100000, word 5 reads as 0x00100014.
        for (DWORD word = 0; word < 64; ++word) registers.memory[word] = registers.memoryAddress + 4 * word;
      }
      std::memcpy(data, &block, sizeof(block));
      break;
    }
    case KSPROPERTY_BOARD_QUEUESTATS:
      std::memcpy(data, &queueStats, sizeof(queueStats));
      break;
    case KSPROPERTY_BOARD_I2C:
      // Only the data byte of the caller's record is written. A register never written reads as 0,
      // because the map lookup creates it.
      data[2] = i2cRegisters[i2cSelection];
      break;
    case KSPROPERTY_BOARD_RESERVED:
      break;  // nothing touched
    default: {
      std::vector<BYTE>& record = records[id];
      // A record no Set has stored yet becomes all zeros of the right size.
      record.resize(size);
      std::memcpy(data, record.data(), size);
      break;
    }
  }
  *returned = size;
  return STATUS_SUCCESS;
}

NTSTATUS BoardPropertyModel::AnswerSet(DWORD id, const BYTE* data, DWORD dataLength) {
  const DWORD size = RecordSize(boardSet_, id);
  // A longer buffer is accepted, but only the first size bytes are stored.
  if (dataLength < size) return STATUS_BUFFER_TOO_SMALL;
  switch (id) {
    case KSPROPERTY_BOARD_DECODERPARAMS: {
      tRenderBoardParms parms;
      std::memcpy(&parms, data, sizeof(parms));
      // Both halves must pass before anything is stored, so a refused record leaves the old one in
      // place.
      if (!CheckDecoderParameters(parms.decoder[0]) || !CheckDecoderParameters(parms.decoder[1]))
        return STATUS_INVALID_PARAMETER;
      break;
    }
    case KSPROPERTY_BOARD_I2C: {
      tI2CAccess access;
      std::memcpy(&access, data, sizeof(access));
      // Mode 0 writes the register at once and keeps the selection; any other mode only selects
      // what the next Get reads.
      if (access.mode == 0) {
        i2cRegisters[{access.deviceAddress, access.registerIndex}] = access.data;
      } else {
        i2cSelection = {access.deviceAddress, access.registerIndex};
      }
      return STATUS_SUCCESS;
    }
    case KSPROPERTY_BOARD_RESERVED:
    case KSPROPERTY_BOARD_QUEUESTATS:
      return STATUS_SUCCESS;
    default:
      break;
  }
  // Chip register Sets are stored here too, though their Get does not read them back.
  records[id].assign(data, data + size);
  return STATUS_SUCCESS;
}

}  // namespace boardtest
