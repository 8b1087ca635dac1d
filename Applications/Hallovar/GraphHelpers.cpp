/*
 * Takes a graph's entry out of the Running Object Table, and stops a graph and seeks it back to
 * zero.
 */
#include "Applications/Hallovar/GraphHelpers.h"

#include "Platform/Com/ComPtr.h"

void RevokeGraphFromRot(DWORD cookie) {
  CComPtr<IRunningObjectTable> table;
  if (SUCCEEDED(GetRunningObjectTable(0, &table))) table->Revoke(cookie);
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
  // The stop flags hold no positioning bits, so only the current position is set.
  return seeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_ReturnTime);
}
