#pragma once
// A stand-in for the proxy of one board filter: the outer object that aggregates an interface handler. It
// answers IKsPropertySet, records every request, has it answered as the board driver does
// (BoardPropertyModel) and maps the driver's status to an HRESULT as the proxy does.

#include <atomic>
#include <vector>

#include "Extensions/Common/tests/BoardPropertyModel.h"
#include "Platform/DirectShow/KsInterfaces.h"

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

  BoardPropertyModel driver;
  std::vector<RecordedRequest> requests;
  DWORD lastBytesReturned = 0;
  bool destroyed = false;  // set by the last Release (the object is then kept, not freed)

 private:
  const bool answersPropertySet_;
  IUnknown* handler_ = nullptr;  // the handler's inner unknown, one reference
  std::atomic<ULONG> references_{1};
};

}  // namespace boardtest
