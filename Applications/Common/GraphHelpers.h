#pragma once
// Graph helpers shared by the applications that build a media graph: board filters by device category, pins
// by direction and position, the graph's entry in the Running Object Table, and running, pausing, stopping
// and tearing down a graph held by a CGraphHolder. All run on the caller's thread and show no message.

#include "Platform/Com/Guid.h"
#include "Platform/DirectShow/DirectShow.h"

inline constexpr GUID KSCATEGORY_CAPTURE = {
    0x65E8773D, 0x8F56, 0x11D0, {0xA3, 0xB9, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
inline constexpr GUID KSCATEGORY_RENDER = {
    0x65E8773E, 0x8F56, 0x11D0, {0xA3, 0xB9, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
inline constexpr GUID KSCATEGORY_ENCODER = {
    0x19689BF6, 0xC384, 0x48FD, {0xAD, 0x51, 0x90, 0xE5, 0x8C, 0x79, 0xF7, 0x0B}};

// The owner of one filter graph and the interfaces taken from it. A derived holder adds its own references,
// releases them in ReleaseReferences and detaches its video window in SetVideoOwner.
class CGraphHolder {
 public:
  CGraphHolder() = default;
  CGraphHolder(const CGraphHolder&) = delete;
  CGraphHolder& operator=(const CGraphHolder&) = delete;
  virtual ~CGraphHolder();

  IFilterGraph* filterGraph = nullptr;
  IGraphBuilder* graphBuilder = nullptr;
  IMediaControl* mediaControl = nullptr;
  bool built = false;
  DWORD rotCookie = 0;
  bool rotRegistered = false;
  DWORD lastFrames = 0;
  DWORD lastBytes = 0;

  // Null detaches the video window from its owner.
  virtual HRESULT SetVideoOwner(HWND window) = 0;
  // Releases and clears every reference, the three graph references first.
  virtual void ReleaseReferences();
};

// The board control interface by which a board filter of the category is told from others; null for a
// category outside the board's three.
const IID* BoardInterfaceOfCategory(REFGUID category);

// Registers the graph under "FilterGraph %08x pid %08x".
HRESULT RegisterGraphInRot(IUnknown* graph, DWORD* cookie);
// The index-th pin of the direction (counting only pins of that direction); one reference for the caller.
bool FindPin(IBaseFilter* filter, IPin** pin, PIN_DIRECTION direction, int index);
// The board filter of board `index` (0 the first) among those of the category, in the device enumerator's
// order; E_FAIL and null when there are fewer.
HRESULT FindBoardFilter(REFGUID category, int index, IBaseFilter** filter);
// The first board filter of the category.
HRESULT FindFilterInCategory(REFGUID category, IBaseFilter** filter);

HRESULT RunGraph(CGraphHolder& holder);
HRESULT PauseGraph(CGraphHolder& holder);
HRESULT StopAndRewind(CGraphHolder& holder);
void TearDownGraph(CGraphHolder& holder);

// The Running Object Table's item name of a graph at that address in that process.
void FormatGraphItemName(const void* graph, DWORD processId, OLECHAR (&name)[256]);
