#include "Applications/Hallovar/GraphHelpers.h"

#include <QString>

#include "Include/BoardSettings.h"
#include "Platform/Com/ComPtr.h"
#include "Platform/Files/Sync.h"

const IID* BoardInterfaceOfCategory(REFGUID category) {
  if (category == kCategoryCapture) return &IID_ICaptureBoardSettings;
  if (category == kCategoryRender) return &IID_IRenderBoardSettings;
  if (category == kCategoryEncoder) return &IID_ICodecBoardSettings;
  return nullptr;
}

HRESULT RegisterGraphInRot(IUnknown* graph, DWORD* cookie) {
  CComPtr<IRunningObjectTable> table;
  if (FAILED(GetRunningObjectTable(0, &table))) return E_FAIL;
  const QString name = QString::asprintf("FilterGraph %08x pid %08x",
                                         static_cast<unsigned>(reinterpret_cast<uintptr_t>(graph)),
                                         static_cast<unsigned>(GetCurrentProcessId()));
  CComPtr<IMoniker> moniker;
  HRESULT hr = CreateItemMoniker(u"!", reinterpret_cast<LPCOLESTR>(name.utf16()), &moniker);
  if (SUCCEEDED(hr)) hr = table->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE, graph, moniker, cookie);
  return hr;
}

void RevokeGraphFromRot(DWORD cookie) {
  CComPtr<IRunningObjectTable> table;
  if (SUCCEEDED(GetRunningObjectTable(0, &table))) table->Revoke(cookie);
}

bool FindPin(IBaseFilter* filter, IPin** pin, PIN_DIRECTION direction, int index) {
  if (!filter) return false;
  CComPtr<IEnumPins> pins;
  if (FAILED(filter->EnumPins(&pins)) || !pins) return false;
  for (;;) {
    CComPtr<IPin> candidate;
    ULONG fetched = 0;
    if (pins->Next(1, &candidate, &fetched) != S_OK || !candidate) return false;
    PIN_DIRECTION actual;
    if (FAILED(candidate->QueryDirection(&actual)) || actual != direction) continue;
    if (index == 0) return SUCCEEDED(candidate->QueryInterface(IID_IPin, reinterpret_cast<void**>(pin)));
    --index;
  }
}

HRESULT StopAndRewind(IMediaControl* control, IUnknown* graph) {
  if (!control) return VFW_E_WRONG_STATE;
  const HRESULT stopped = control->Stop();
  CComPtr<IMediaSeeking> seeking;
  if (!graph || FAILED(graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking))) ||
      !seeking) {
    return stopped;
  }
  LONGLONG current = 0;
  LONGLONG stop = 0;
  return seeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_ReturnTime);
}
