#include "Driver/Filters/PropertyRequest.h"

namespace tressil {

PropertyRequest::PropertyRequest(PIRP irp, PKSIDENTIFIER request, PVOID data)
    : irp_(irp),
      request_(request),
      data_(data),
      dataLength_(IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl.OutputBufferLength),
      requestLength_(IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl.InputBufferLength) {
  if (data_ == nullptr) dataLength_ = 0;
}

NTSTATUS PropertyRequest::CheckGetLength(ULONG recordSize) {
  if (dataLength_ == 0) {
    SetInformation(recordSize);
    return STATUS_BUFFER_OVERFLOW;
  }
  if (dataLength_ < recordSize) return STATUS_BUFFER_TOO_SMALL;
  return STATUS_SUCCESS;
}

void PropertyRequest::Answer(const void* record, ULONG size) {
  std::memcpy(data_, record, size);
  SetInformation(size);
}

bool PropertyRequest::ReadRecord(void* record, ULONG size) const {
  if (dataLength_ < size) return false;
  std::memcpy(record, data_, size);
  return true;
}

HeldPin::HeldPin(PKSFILTER filter, ULONG pinId) : filter_(filter), pin_(nullptr) {
  KsFilterAcquireControl(filter_);
  pin_ = KsFilterGetFirstChildPin(filter_, pinId);
}

HeldPin::~HeldPin() {
  KsFilterReleaseControl(filter_);
}

}  // namespace tressil
