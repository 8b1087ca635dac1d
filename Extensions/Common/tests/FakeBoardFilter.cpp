/*
 * Logs a property request, hands it to driver.Answer in memory and turns the resulting status into
 * an HRESULT. Set and Get append to requests before a check or the driver can refuse, so failed
 * requests are logged too. LoadHandler creates the handler with this object as its outer unknown;
 * once it has succeeded, QueryInterface forwards the board set's interface to that handler, and
 * the last Release lets it go.
 */
#include "Extensions/Common/tests/FakeBoardFilter.h"

#include <algorithm>
#include <cstring>

#include "Include/BoardProperties.h"
#include "Platform/Com/ComApi.h"
#include "Platform/Streaming/DeviceControl.h"

namespace boardtest {

FakeBoardFilter::FakeBoardFilter(const GUID& boardSet, bool answersPropertySet)
    : driver(boardSet), answersPropertySet_(answersPropertySet) {}

HRESULT FakeBoardFilter::LoadHandler() {
  // COM aggregation requires IID_IUnknown here: the result is the handler's inner unknown, which
  // keeps its own count and does not delegate back to this object.
  return CoCreateInstance(driver.BoardSet(), this, CLSCTX_INPROC_SERVER, IID_IUnknown,
                          reinterpret_cast<void**>(&handler_));
}

HRESULT FakeBoardFilter::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (iid == IID_IUnknown || (iid == IID_IKsPropertySet && answersPropertySet_)) {
    *object = static_cast<IKsPropertySet*>(this);
    AddRef();
    return S_OK;
  }
  // Asking the inner unknown avoids a loop, since the handler's other interfaces delegate
  // QueryInterface to this outer object.
  if (iid == driver.BoardSet() && handler_ != nullptr) return handler_->QueryInterface(iid, object);
  return E_NOINTERFACE;
}

ULONG FakeBoardFilter::Release() {
  const ULONG left = --references_;
  if (left == 0) {
    destroyed = true;
    // handler_ is cleared before the handler is released. If that release takes and drops a
    // reference here, the count goes 0, 1, 0 and this branch runs again, but finds null and
    // releases nothing twice.
    if (IUnknown* handler = std::exchange(handler_, nullptr)) handler->Release();
  }
  return left;
}

HRESULT FakeBoardFilter::Set(REFGUID propertySet, DWORD id, LPVOID instanceData, DWORD instanceLength,
                             LPVOID propertyData, DWORD dataLength) {
  const BYTE* data = static_cast<const BYTE*>(propertyData);
  requests.push_back({propertySet, id, true, instanceData, instanceLength, propertyData, dataLength,
                      data != nullptr ? std::vector<BYTE>(data, data + dataLength) : std::vector<BYTE>()});
  DWORD returned = 0;
  // Unlike Get, Set gives the driver the caller's own buffers, so whatever the driver writes there
  // reaches the caller directly.
  const NTSTATUS status =
      driver.Answer(propertySet, id, true, static_cast<const BYTE*>(instanceData), instanceLength,
                    static_cast<BYTE*>(propertyData), dataLength, &returned);
  return ztc::ks::HresultFromStatus(status);
}

HRESULT FakeBoardFilter::Get(REFGUID propertySet, DWORD id, LPVOID instanceData, DWORD instanceLength,
                             LPVOID propertyData, DWORD dataLength, DWORD* bytesReturned) {
  const BYTE* data = static_cast<const BYTE*>(propertyData);
  requests.push_back({propertySet, id, false, instanceData, instanceLength, propertyData, dataLength,
                      data != nullptr ? std::vector<BYTE>(data, data + dataLength) : std::vector<BYTE>()});
  if (instanceData == nullptr && instanceLength > 0) return E_POINTER;  // as the proxy refuses it
  // The driver sees copies: the request with the instance data, and the output buffer.
  const BYTE* instance = static_cast<const BYTE*>(instanceData);
  std::vector<BYTE> instanceCopy(instance, instance + (instance != nullptr ? instanceLength : 0));
  // The output copy starts as zeros and takes the caller's bytes when there are any; with null
  // data the driver still gets a buffer of dataLength bytes.
  std::vector<BYTE> output(dataLength);
  if (data != nullptr) std::memcpy(output.data(), data, dataLength);
  DWORD returned = 0;
  const NTSTATUS status = driver.Answer(propertySet, id, false, instanceCopy.data(), instanceLength,
                                        output.data(), dataLength, &returned);
  // The whole buffer is copied back, not just the returned count. Bytes the driver left alone keep
  // the caller's values because the copy began with them; on failure the caller's data stays
  // unchanged.
  if (NT_SUCCESS(status) && data != nullptr) std::memcpy(propertyData, output.data(), dataLength);
  lastBytesReturned = returned;
  if (bytesReturned != nullptr) *bytesReturned = returned;
  return ztc::ks::HresultFromStatus(status);
}

HRESULT FakeBoardFilter::QuerySupported(REFGUID propertySet, DWORD id, DWORD* typeSupport) {
  if (typeSupport == nullptr) return E_POINTER;
  // A record size of 0 marks an id without a record; typeSupport is then left unwritten.
  if (propertySet != driver.BoardSet() || RecordSize(propertySet, id) == 0)
    return ztc::ks::HresultFromStatus(STATUS_NOT_FOUND);
  *typeSupport = KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET;
  return S_OK;
}

}  // namespace boardtest
