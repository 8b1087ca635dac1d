#pragma once
// One board control property request as a handler sees it: Get or Set, the property data and its length,
// the request's instance data; the size rules of a fixed-size Get; and the filter's pin, held for the
// handler's whole use of it.

#include <cstring>

#include "Driver/Base/StreamingApi.h"

namespace tressil {

class PropertyRequest {
 public:
  PropertyRequest(PIRP irp, PKSIDENTIFIER request, PVOID data);

  bool IsGet() const { return (request_->Flags & KSPROPERTY_TYPE_GET) != 0; }
  const GUID& Set() const { return request_->Set; }
  ULONG Id() const { return request_->Id; }
  PVOID Data() const { return data_; }
  ULONG DataLength() const { return dataLength_; }
  ULONG RequestLength() const { return requestLength_; }
  // The instance data behind the KSPROPERTY.
  const UCHAR* InstanceData() const { return reinterpret_cast<const UCHAR*>(request_) + sizeof(KSPROPERTY); }
  ULONG InstanceLength() const {
    return requestLength_ > sizeof(KSPROPERTY) ? requestLength_ - static_cast<ULONG>(sizeof(KSPROPERTY)) : 0;
  }
  void SetInformation(ULONG bytes) { irp_->IoStatus.Information = bytes; }

  // Size rules of a fixed-size Get: length 0 answers the size (STATUS_BUFFER_OVERFLOW), a shorter buffer
  // STATUS_BUFFER_TOO_SMALL; STATUS_SUCCESS when the record fits.
  NTSTATUS CheckGetLength(ULONG recordSize);
  // Copies a record out after CheckGetLength succeeded, and reports its size.
  void Answer(const void* record, ULONG size);
  // A fixed-size Get of the record that read() gives: the size rules first, then the record.
  template <typename Read>
  NTSTATUS AnswerRecord(Read read) {
    using Record = decltype(read());
    const NTSTATUS sized = CheckGetLength(sizeof(Record));
    if (sized != STATUS_SUCCESS) return sized;
    const Record record = read();
    Answer(&record, sizeof(record));
    return STATUS_SUCCESS;
  }
  // A Set's record; false when the data is shorter than it.
  bool ReadRecord(void* record, ULONG size) const;

 private:
  PIRP irp_;
  PKSIDENTIFIER request_;
  PVOID data_;
  ULONG dataLength_;
  ULONG requestLength_;
};

// The filter's first pin of the given id, held with the filter's control mutex from construction to
// destruction, so that the pin cannot close while a handler uses it.
class HeldPin {
 public:
  HeldPin(PKSFILTER filter, ULONG pinId);
  ~HeldPin();
  HeldPin(const HeldPin&) = delete;
  HeldPin& operator=(const HeldPin&) = delete;

  PKSPIN Get() const { return pin_; }
  template <typename T>
  T* Object() const {
    return pin_ == nullptr ? nullptr : static_cast<T*>(pin_->Context);
  }

 private:
  PKSFILTER filter_;
  PKSPIN pin_;
};

}  // namespace tressil
