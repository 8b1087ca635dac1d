#pragma once
// How the board driver's property handler of one filter answers its set: the size query and short-buffer
// results, the id 3 request length check, the stored records, the I2C selection, chip memory read at the
// caller's window addresses (word i of a window at address a reads as a + 4 * i), the queue counters. Used by
// the fake board filter and by the test driver behind the real proxy.

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "Include/BoardRecords.h"
#include "Platform/Com/Guid.h"
#include "Platform/Kernel/NtStatus.h"

namespace boardtest {

class BoardPropertyModel {
 public:
  explicit BoardPropertyModel(const GUID& boardSet) : boardSet_(boardSet) {}

  // One request: instance is what follows the 24-byte KSPROPERTY; data the property data. Returns the
  // driver's status and the request's Information in *returned.
  NTSTATUS Answer(const GUID& set, DWORD id, bool isSet, const BYTE* instance, DWORD instanceLength,
                  BYTE* data, DWORD dataLength, DWORD* returned);

  const GUID& BoardSet() const { return boardSet_; }

  // Every request answered with this status instead (0: the driver's own answers).
  NTSTATUS failWith = 0;
  std::map<DWORD, std::vector<BYTE>> records;
  std::map<std::pair<BYTE, BYTE>, BYTE> i2cRegisters;
  std::pair<BYTE, BYTE> i2cSelection{0, 0};
  tQueueStats queueStats{7, 7 * 4096};

 private:
  NTSTATUS AnswerGet(DWORD id, const BYTE* instance, DWORD instanceLength, BYTE* data, DWORD dataLength,
                     DWORD* returned);
  NTSTATUS AnswerSet(DWORD id, const BYTE* data, DWORD dataLength);

  const GUID boardSet_;
  std::mutex lock_;  // the driver serializes the requests of one filter
};

// The data size of each id of a set (as the property set table gives them); 0 for ids the set does not list.
DWORD RecordSize(const GUID& set, DWORD id);

}  // namespace boardtest
