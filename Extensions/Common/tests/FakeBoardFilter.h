#pragma once
// A stand-in for the proxy of one board filter: the outer object that aggregates an interface handler. It
// answers IKsPropertySet, records every request, and answers it as the board driver's property handler does
// (the class driver's lookup, the size query and short-buffer results, the I2C selection, chip memory read
// at the caller's addresses), with the driver's status mapped to an HRESULT as the proxy maps it.

#include <atomic>
#include <map>
#include <utility>
#include <vector>

#include "Include/BoardRecords.h"
#include "Platform/DirectShow/KsInterfaces.h"
#include "Platform/Kernel/NtStatus.h"

namespace boardtest {

struct RecordedRequest {
  GUID set{};
  DWORD id = 0;
  bool isSet = false;
  const void* instance = nullptr;
  DWORD instanceLength = 0;
  const void* data = nullptr;
  DWORD dataLength = 0;
  std::vector<BYTE> dataIn;  // the property data as it arrived
};

class FakeBoardFilter final : public IKsPropertySet {
 public:
  // A filter whose driver serves boardSet; answersPropertySet false makes an outer object without
  // IKsPropertySet. The caller holds the first reference.
  explicit FakeBoardFilter(const GUID& boardSet, bool answersPropertySet = true);
  FakeBoardFilter(const FakeBoardFilter&) = delete;
  FakeBoardFilter& operator=(const FakeBoardFilter&) = delete;

  // Aggregates the handler class registered for the set, as the proxy does on its first query.
  HRESULT LoadHandler();
  IUnknown* Handler() const { return handler_; }

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override;
  ULONG References() const { return references_; }

  HRESULT Set(REFGUID propertySet, DWORD id, LPVOID instanceData, DWORD instanceLength, LPVOID propertyData,
              DWORD dataLength) override;
  HRESULT Get(REFGUID propertySet, DWORD id, LPVOID instanceData, DWORD instanceLength, LPVOID propertyData,
              DWORD dataLength, DWORD* bytesReturned) override;
  HRESULT QuerySupported(REFGUID propertySet, DWORD id, DWORD* typeSupport) override;

  // Every request answered with this status instead (0: the driver's own answers).
  NTSTATUS failWith = 0;
  std::vector<RecordedRequest> requests;
  DWORD lastBytesReturned = 0;

  // The driver's state: the stored record of each id, the I2C registers by (device, register), the I2C
  // selection, the queue counters. Chip memory word i of a window at address a reads as a + 4 * i.
  std::map<DWORD, std::vector<BYTE>> records;
  std::map<std::pair<BYTE, BYTE>, BYTE> i2cRegisters;
  std::pair<BYTE, BYTE> i2cSelection{0, 0};
  tQueueStats queueStats{7, 7 * 4096};
  bool destroyed = false;  // set by the last Release (the object is then kept, not freed)

 private:
  NTSTATUS Answer(const GUID& set, DWORD id, bool isSet, const BYTE* instance, DWORD instanceLength,
                  BYTE* data, DWORD dataLength, DWORD* returned);
  NTSTATUS AnswerGet(DWORD id, const BYTE* instance, DWORD instanceLength, BYTE* data, DWORD dataLength,
                     DWORD* returned);
  NTSTATUS AnswerSet(DWORD id, const BYTE* data, DWORD dataLength);

  const GUID boardSet_;
  const bool answersPropertySet_;
  IUnknown* handler_ = nullptr;  // the handler's inner unknown, one reference
  std::atomic<ULONG> references_{1};
};

// The data size of each id of a set (as the property set table gives them); 0 for ids the set does not list.
DWORD RecordSize(const GUID& set, DWORD id);

}  // namespace boardtest
