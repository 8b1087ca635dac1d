#pragma once
// The ring of status records between the interrupt service routine and its deferred procedure call. Both
// ends run synchronized with the interrupt; one slot stays free, so at most 1279 records wait. A full ring,
// or one not yet created, drops the record.

#include <cstddef>

#include "Driver/Base/KernelApi.h"

namespace tressil {

struct tStatusRecord {
  UCHAR channelDone[2];
  UCHAR localInterrupt;
  UCHAR reserved;
  ULONG pending[2];  // interrupt enable AND interrupt flags, per chip
  ULONG code[2];     // software interrupt code, per chip
};
static_assert(sizeof(tStatusRecord) == 20);
static_assert(offsetof(tStatusRecord, pending) == 4);
static_assert(offsetof(tStatusRecord, code) == 12);

class StatusFifo {
 public:
  static constexpr ULONG kRecords = 1280;

  StatusFifo() = default;
  ~StatusFifo() { Free(); }
  StatusFifo(const StatusFifo&) = delete;
  StatusFifo& operator=(const StatusFifo&) = delete;

  // 0 or 0xC000009A.
  NTSTATUS Create();
  void Free();
  bool Created() const { return records_ != nullptr; }
  bool Put(const tStatusRecord& record);
  bool Take(tStatusRecord& record);

 private:
  tStatusRecord* records_ = nullptr;
  ULONG head_ = 0;  // next to take
  ULONG tail_ = 0;  // next to put
};

}  // namespace tressil
