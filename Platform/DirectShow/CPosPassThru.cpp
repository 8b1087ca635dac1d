/*
 * Answers seeking and position calls by repeating them on the pin connected to m_pPin. Each call
 * looks the peer up afresh, asks it for the matching interface, makes the call and releases the
 * interface again. Nothing is cached, so a reconnected pin is picked up by the next call, and
 * positions, rates and formats are not stored here.
 */
#include "Platform/DirectShow/CPosPassThru.h"

#include <new>

CPosPassThru::CPosPassThru(LPCSTR objectName, LPUNKNOWN outer, HRESULT* result, IPin* pin)
    : CUnknown(objectName, outer, result), m_pPin(pin) {}

HRESULT CPosPassThru::QueryMadeOnce(CPosPassThru*& position, LPCSTR objectName, LPUNKNOWN outer, IPin* pin,
                                    REFIID iid, void** object) {
  if (position == nullptr) {
    HRESULT hr = S_OK;
    position = new (std::nothrow) CPosPassThru(objectName, outer, &hr, pin);
    if (position == nullptr) return E_OUTOFMEMORY;
    // The constructor can report failure only through hr. Nulling position after the delete lets a
    // later query try again instead of using a dead object.
    if (FAILED(hr)) {
      delete position;
      position = nullptr;
      return hr;
    }
  }
  // The non-delegating query asks the pass-through itself; the ordinary one would go to the outer
  // object when there is one. A refused interface still leaves the new object in position.
  return position->NonDelegatingQueryInterface(iid, object);
}

HRESULT CPosPassThru::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), object);
  if (iid == IID_IMediaPosition) return GetInterface(static_cast<IMediaPosition*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT CPosPassThru::GetPeerSeeking(IMediaSeeking** seeking) {
  *seeking = nullptr;
  IPin* peer = nullptr;
  // A failed lookup and a null peer are treated alike, as an unconnected input pin.
  if (FAILED(m_pPin->ConnectedTo(&peer)) || peer == nullptr) return VFW_E_NOT_CONNECTED;
  HRESULT hr = peer->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(seeking));
  // The pin was needed only for the query; the interface obtained from it carries its own
  // reference.
  peer->Release();
  // Whatever error the query gave, the caller sees E_NOTIMPL, meaning connected but without this
  // interface.
  return FAILED(hr) ? E_NOTIMPL : S_OK;
}

HRESULT CPosPassThru::GetPeerPosition(IMediaPosition** position) {
  *position = nullptr;
  IPin* peer = nullptr;
  if (FAILED(m_pPin->ConnectedTo(&peer)) || peer == nullptr) return VFW_E_NOT_CONNECTED;
  HRESULT hr = peer->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(position));
  peer->Release();
  return FAILED(hr) ? E_NOTIMPL : S_OK;
}

namespace {
// Takes over the reference from the lookup and releases it whether the call succeeds or not. If
// the lookup failed, peer is not touched and that error is returned.
template <typename Interface, typename Call>
HRESULT Forward(HRESULT found, Interface* peer, Call call) {
  if (FAILED(found)) return found;
  HRESULT hr = call(peer);
  peer->Release();
  return hr;
}
}  // namespace

// Expands to the whole body of a method, including its return. The macro declares peer and found
// and names the lambda's parameter p, so a method's own parameters must not use these names.
#define PASS_SEEKING(expression)         \
  IMediaSeeking* peer = nullptr;         \
  HRESULT found = GetPeerSeeking(&peer); \
  return Forward(found, peer, [&](IMediaSeeking* p) { return p->expression; })
#define PASS_POSITION(expression)         \
  IMediaPosition* peer = nullptr;         \
  HRESULT found = GetPeerPosition(&peer); \
  return Forward(found, peer, [&](IMediaPosition* p) { return p->expression; })

// Without a usable peer the call is not made, so the caller's output stays as it was.
HRESULT CPosPassThru::GetCapabilities(DWORD* capabilities) {
  PASS_SEEKING(GetCapabilities(capabilities));
}
HRESULT CPosPassThru::CheckCapabilities(DWORD* capabilities) {
  PASS_SEEKING(CheckCapabilities(capabilities));
}
HRESULT CPosPassThru::IsFormatSupported(const GUID* format) {
  PASS_SEEKING(IsFormatSupported(format));
}
HRESULT CPosPassThru::QueryPreferredFormat(GUID* format) {
  PASS_SEEKING(QueryPreferredFormat(format));
}
HRESULT CPosPassThru::GetTimeFormat(GUID* format) {
  PASS_SEEKING(GetTimeFormat(format));
}
HRESULT CPosPassThru::IsUsingTimeFormat(const GUID* format) {
  PASS_SEEKING(IsUsingTimeFormat(format));
}
// The format is set on the peer alone, and position values pass through below without any
// conversion.
HRESULT CPosPassThru::SetTimeFormat(const GUID* format) {
  PASS_SEEKING(SetTimeFormat(format));
}
HRESULT CPosPassThru::GetDuration(LONGLONG* duration) {
  PASS_SEEKING(GetDuration(duration));
}
HRESULT CPosPassThru::GetStopPosition(LONGLONG* stop) {
  PASS_SEEKING(GetStopPosition(stop));
}
HRESULT CPosPassThru::GetCurrentPosition(LONGLONG* current) {
  PASS_SEEKING(GetCurrentPosition(current));
}
// The pointers go on unchanged, so anything the peer writes back lands directly in the caller's
// variables.
HRESULT CPosPassThru::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
  PASS_SEEKING(SetPositions(current, currentFlags, stop, stopFlags));
}
HRESULT CPosPassThru::GetPositions(LONGLONG* current, LONGLONG* stop) {
  PASS_SEEKING(GetPositions(current, stop));
}
HRESULT CPosPassThru::SetRate(double rate) {
  PASS_SEEKING(SetRate(rate));
}
HRESULT CPosPassThru::GetRate(double* rate) {
  PASS_SEEKING(GetRate(rate));
}

// These calls need IMediaPosition from the peer, looked up separately from IMediaSeeking. A pin
// that offers only one of them makes the other group return E_NOTIMPL.
HRESULT CPosPassThru::get_Duration(REFTIME* length) {
  PASS_POSITION(get_Duration(length));
}
HRESULT CPosPassThru::put_CurrentPosition(REFTIME time) {
  PASS_POSITION(put_CurrentPosition(time));
}
HRESULT CPosPassThru::get_CurrentPosition(REFTIME* time) {
  PASS_POSITION(get_CurrentPosition(time));
}
HRESULT CPosPassThru::get_StopTime(REFTIME* time) {
  PASS_POSITION(get_StopTime(time));
}
HRESULT CPosPassThru::put_StopTime(REFTIME time) {
  PASS_POSITION(put_StopTime(time));
}
// The rate goes to the peer only; the filter that owns this object is not told about it here.
HRESULT CPosPassThru::put_Rate(double rate) {
  PASS_POSITION(put_Rate(rate));
}
HRESULT CPosPassThru::get_Rate(double* rate) {
  PASS_POSITION(get_Rate(rate));
}
// The answer describes the upstream pin's abilities; nothing about the filter itself is added.
HRESULT CPosPassThru::CanSeekForward(LONG* canSeek) {
  PASS_POSITION(CanSeekForward(canSeek));
}
HRESULT CPosPassThru::CanSeekBackward(LONG* canSeek) {
  PASS_POSITION(CanSeekBackward(canSeek));
}
