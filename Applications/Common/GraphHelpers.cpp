/*
 * Walks COM enumerators to find pins and board filters, and drives a graph through the raw
 * pointers a CGraphHolder owns. Run, pause and stop all go through the holder's mediaControl and
 * return VFW_E_WRONG_STATE while it is null. Teardown must therefore stop the graph before it
 * releases the references. A pin or filter that is found comes with one reference, which the
 * caller has to release.
 */
#include "Applications/Common/GraphHelpers.h"

#include <cstdio>

#include "Include/BoardSettings.h"
#include "Platform/Com/ComApi.h"
#include "Platform/Com/ComPtr.h"
#include "Platform/Files/Sync.h"

namespace {

template <typename T>
void ReleaseAndClear(T*& reference) {
  // Clearing the pointer makes a second release harmless, as when the destructor follows
  // TearDownGraph.
  if (reference) reference->Release();
  reference = nullptr;
}

}  // namespace

CGraphHolder::~CGraphHolder() {
  // Inside a destructor the call reaches this class's version, not an override. A derived holder
  // has to release its own references in its own destructor.
  ReleaseReferences();
}

void CGraphHolder::ReleaseReferences() {
  ReleaseAndClear(filterGraph);
  ReleaseAndClear(graphBuilder);
  ReleaseAndClear(mediaControl);
}

const IID* BoardInterfaceOfCategory(REFGUID category) {
  if (category == KSCATEGORY_CAPTURE) return &IID_ICaptureBoardSettings;
  if (category == KSCATEGORY_RENDER) return &IID_IRenderBoardSettings;
  if (category == KSCATEGORY_ENCODER) return &IID_ICodecBoardSettings;
  return nullptr;
}

void FormatGraphItemName(const void* graph, DWORD processId, OLECHAR (&name)[256]) {
  char text[256];
  // The address is cut to its low 32 bits. Address 0x1234 in process 16 gives "FilterGraph
  // 00001234 pid 00000010".
  std::snprintf(text, sizeof text, "FilterGraph %08x pid %08x",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(graph)), static_cast<unsigned>(processId));
  size_t i = 0;
  for (; text[i] != '\0' && i + 1 < 256; ++i) name[i] = static_cast<OLECHAR>(text[i]);
  name[i] = 0;
}

HRESULT RegisterGraphInRot(IUnknown* graph, DWORD* cookie) {
  IRunningObjectTable* table = nullptr;
  if (FAILED(GetRunningObjectTable(0, &table)) || !table) return E_FAIL;
  OLECHAR name[256];
  FormatGraphItemName(graph, GetCurrentProcessId(), name);
  IMoniker* moniker = nullptr;
  HRESULT hr = CreateItemMoniker(u"!", name, &moniker);
  if (SUCCEEDED(hr)) {
    // With this flag the table holds a strong reference, so the graph stays alive until the entry
    // is revoked. The caller must keep the cookie and set rotRegistered, or TearDownGraph will not
    // revoke it.
    hr = table->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE, graph, moniker, cookie);
    moniker->Release();
  }
  table->Release();
  return hr;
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
    // QueryInterface takes the caller's reference; candidate drops its own on leaving the scope.
    if (index == 0) return SUCCEEDED(candidate->QueryInterface(IID_IPin, reinterpret_cast<void**>(pin)));
    --index;
  }
}

HRESULT FindFilterInCategory(REFGUID category, IBaseFilter** filter) {
  return FindBoardFilter(category, 0, filter);
}

HRESULT FindBoardFilter(REFGUID category, int index, IBaseFilter** filter) {
  CComPtr<ICreateDevEnum> devices;
  const IID* boardInterface = BoardInterfaceOfCategory(category);
  if (SUCCEEDED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_ALL, IID_ICreateDevEnum,
                                 reinterpret_cast<void**>(&devices))) &&
      devices) {
    CComPtr<IEnumMoniker> monikers;
    if (devices->CreateClassEnumerator(category, &monikers, 0) == S_OK && monikers) {
      for (;;) {
        CComPtr<IMoniker> moniker;
        ULONG fetched = 0;
        if (monikers->Next(1, &moniker, &fetched) != S_OK || !moniker) break;
        IBaseFilter* bound = nullptr;
        if (FAILED(
                moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&bound))) ||
            !bound) {
          continue;
        }
        IUnknown* board = nullptr;
        if (boardInterface &&
            SUCCEEDED(bound->QueryInterface(*boardInterface, reinterpret_cast<void**>(&board))) && board) {
          board->Release();
          // Only filters that bind and offer the board interface use up an index. With index 1 the
          // first match is released and the second returned.
          if (index-- == 0) {
            *filter = bound;
            return S_OK;
          }
        }
        bound->Release();
      }
    }
  }
  *filter = nullptr;
  return E_FAIL;
}

HRESULT RunGraph(CGraphHolder& holder) {
  if (!holder.mediaControl) return VFW_E_WRONG_STATE;
  holder.lastFrames = 0;
  holder.lastBytes = 0;
  return holder.mediaControl->Run();
}

HRESULT PauseGraph(CGraphHolder& holder) {
  if (!holder.mediaControl) return VFW_E_WRONG_STATE;
  return holder.mediaControl->Pause();
}

HRESULT StopAndRewind(CGraphHolder& holder) {
  if (!holder.mediaControl) return VFW_E_WRONG_STATE;
  const HRESULT stopped = holder.mediaControl->Stop();
  IMediaSeeking* seeking = nullptr;
  if (FAILED(holder.mediaControl->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking))) ||
      !seeking) {
    return stopped;
  }
  LONGLONG current = 0;
  LONGLONG stop = 0;
  // Moves the current position to 0. The stop position is only read back, not changed. From here
  // on the result is that of the seek, not of Stop.
  const HRESULT hr =
      seeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_ReturnTime);
  seeking->Release();
  return hr;
}

void TearDownGraph(CGraphHolder& holder) {
  // The result is ignored, so a holder without a graph can be torn down too.
  StopAndRewind(holder);
  holder.built = false;
  if (holder.rotRegistered) {
    IRunningObjectTable* table = nullptr;
    if (SUCCEEDED(GetRunningObjectTable(0, &table)) && table) {
      table->Revoke(holder.rotCookie);
      table->Release();
    }
    holder.rotRegistered = false;
    holder.rotCookie = 0;
  }
  // Must come before the release: detaching the window may need an interface that
  // ReleaseReferences gives up.
  holder.SetVideoOwner(nullptr);
  holder.ReleaseReferences();
}
