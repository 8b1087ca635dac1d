#include "Driver/Board/StatusFifo.h"

namespace tressil {
namespace {

constexpr ULONG kTag = ztc::kernel::PoolTag("VRD1");

}  // namespace

NTSTATUS StatusFifo::Create() {
  if (records_ != nullptr) return STATUS_SUCCESS;
  records_ = static_cast<tStatusRecord*>(
      ExAllocatePoolWithTag(NonPagedPool, sizeof(tStatusRecord) * kRecords, kTag));
  head_ = tail_ = 0;
  return records_ == nullptr ? STATUS_INSUFFICIENT_RESOURCES : STATUS_SUCCESS;
}

void StatusFifo::Free() {
  if (records_ != nullptr) ExFreePoolWithTag(records_, kTag);
  records_ = nullptr;
  head_ = tail_ = 0;
}

bool StatusFifo::Put(const tStatusRecord& record) {
  if (records_ == nullptr) return false;
  const ULONG next = (tail_ + 1) % kRecords;
  if (next == head_) return false;
  records_[tail_] = record;
  tail_ = next;
  return true;
}

bool StatusFifo::Take(tStatusRecord& record) {
  if (records_ == nullptr || head_ == tail_) return false;
  record = records_[head_];
  head_ = (head_ + 1) % kRecords;
  return true;
}

}  // namespace tressil
