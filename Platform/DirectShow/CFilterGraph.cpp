/*
 * Builds chains of filters, drives their state, and merges their events and seeking into one
 * object. Connect tries a direct link and then inserts catalog filters through ConnectVia; Render
 * searches through RenderVia for filters that can take the data. Pause, Run and Stop visit filters
 * in the order from DownstreamFirst, and Pause also supplies a clock and resets the completion set
 * that Notify works down. Nested calls take m_lock again, so it must be recursive. Events have
 * their own m_eventLock, so Notify does not wait for a state change in progress.
 */
#include "Platform/DirectShow/CFilterGraph.h"
#include "Platform/DirectShow/InterfaceListEnum.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>
#include <thread>

#include "Platform/DirectShow/CMediaType.h"
#include "Platform/DirectShow/CSystemClock.h"
#include "Platform/DirectShow/FilterSetup.h"
#include "Platform/DirectShow/Uuids.h"
#include "Platform/DirectShow/WideText.h"

namespace {

// Inserted filters stop at this depth, so a catalog whose filters convert in circles cannot recurse forever.
constexpr int kMaxInsertDepth = 5;

using FilterList = dshow::InterfaceListEnum<IEnumFilters, IBaseFilter, IID_IEnumFilters, true>;

// Releases its pins on destruction, so the many early exits in the search loops drop their
// references. Copying is ruled out because two copies would release the same pins twice.
struct PinList {
  std::vector<IPin*> pins;  // one reference each
  PinList() = default;
  PinList(const PinList&) = delete;
  PinList& operator=(const PinList&) = delete;
  ~PinList() {
    for (auto* pin : pins) pin->Release();
  }
};

// The filter's pins of one direction (both when `all`).
void ListPins(IBaseFilter* filter, PIN_DIRECTION direction, bool all, PinList& list) {
  IEnumPins* pins = nullptr;
  // On failure the list stays empty, and callers then treat the filter as one without pins.
  if (FAILED(filter->EnumPins(&pins)) || pins == nullptr) return;
  IPin* pin = nullptr;
  while (pins->Next(1, &pin, nullptr) == S_OK) {
    PIN_DIRECTION dir;
    // A pin that fits hands the reference from Next over to the list; the others are released at
    // once. With `all` set the direction is not even asked.
    if (all || (SUCCEEDED(pin->QueryDirection(&dir)) && dir == direction))
      list.pins.push_back(pin);
    else
      pin->Release();
  }
  pins->Release();
}

bool IsConnected(IPin* pin) {
  IPin* peer = nullptr;
  if (FAILED(pin->ConnectedTo(&peer)) || peer == nullptr) return false;
  peer->Release();
  return true;
}

// The filter that owns the pin, with one reference.
IBaseFilter* OwnerOf(IPin* pin) {
  PIN_INFO info{};
  if (FAILED(pin->QueryPinInfo(&info))) return nullptr;
  return info.pFilter;
}

// The output pin's preferred types, as (major, sub) pairs.
std::vector<std::pair<GUID, GUID>> OfferedTypes(IPin* output) {
  std::vector<std::pair<GUID, GUID>> offered;
  IEnumMediaTypes* types = nullptr;
  // An empty result means that nothing is known about the types, which AcceptsOffered takes as a
  // possible match.
  if (FAILED(output->EnumMediaTypes(&types)) || types == nullptr) return offered;
  AM_MEDIA_TYPE* type = nullptr;
  while (types->Next(1, &type, nullptr) == S_OK) {
    // Only the two GUIDs are copied, so the whole media type can be freed right away.
    offered.emplace_back(type->majortype, type->subtype);
    DeleteMediaType(type);
  }
  types->Release();
  return offered;
}

// GUID_NULL is a wildcard on either side, and major and subtype are judged separately. A
// registered pair of video and GUID_NULL matches each offered video subtype but no audio type.
bool TypeMatches(const std::pair<GUID, GUID>& registered, const std::pair<GUID, GUID>& offered) {
  bool major =
      registered.first == GUID_NULL || offered.first == GUID_NULL || registered.first == offered.first;
  bool sub =
      registered.second == GUID_NULL || offered.second == GUID_NULL || registered.second == offered.second;
  return major && sub;
}

// Whether one of the filter's registered input pins takes one of the offered types. An output pin that
// offers no types may still connect; only a try tells.
bool AcceptsOffered(const dshow::RegisteredFilter& filter,
                    const std::vector<std::pair<GUID, GUID>>& offered) {
  for (const auto& pin : filter.pins) {
    if (pin.output) continue;
    if (pin.types.empty() || offered.empty()) return true;
    for (const auto& registered : pin.types)
      for (const auto& type : offered)
        if (TypeMatches(registered, type)) return true;
  }
  return false;
}

// ConnectVia needs a filter that passes data on, so one without outputs is no use to it. RenderVia
// leaves this test out, because such a filter can end a chain.
bool HasRegisteredOutput(const dshow::RegisteredFilter& filter) {
  return std::any_of(filter.pins.begin(), filter.pins.end(), [](const auto& pin) { return pin.output; });
}

}  // namespace

CFilterGraph::CFilterGraph(LPCSTR objectName, LPUNKNOWN outer, HRESULT* result)
    : CUnknown(objectName, outer, result) {}

CFilterGraph::~CFilterGraph() {
  // Filters are stopped first, since pins such as CBasePin refuse to disconnect while their filter
  // is active. Each removal then shortens the list, which ends the loop, and tells the filter to
  // let go of the clock before the graph releases it.
  StopFilters();
  while (!m_filters.empty()) RemoveAndDisconnect(m_filters.back().filter);
  if (m_pClock != nullptr) m_pClock->Release();
}

CUnknown* CFilterGraph::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
  auto* graph = new (std::nothrow) CFilterGraph("Filter graph", outer, result);
  if (graph == nullptr && result != nullptr) *result = E_OUTOFMEMORY;
  return graph;
}

HRESULT CFilterGraph::Create(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  HRESULT hr = S_OK;
  CUnknown* graph = CreateInstance(nullptr, &hr);
  if (graph == nullptr) return hr;
  // This temporary reference keeps the new object alive during the query. If the query fails, the
  // release below destroys the graph; if it succeeds, only the caller's reference remains.
  graph->NonDelegatingAddRef();
  hr = graph->NonDelegatingQueryInterface(iid, object);
  graph->NonDelegatingRelease();
  return hr;
}

HRESULT CFilterGraph::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  // IGraphBuilder derives from IFilterGraph, so one pointer answers for both. The same holds for
  // the event and basic video pairs below.
  if (iid == IID_IFilterGraph || iid == IID_IGraphBuilder)
    return GetInterface(static_cast<IGraphBuilder*>(this), object);
  if (iid == IID_IMediaControl) return GetInterface(static_cast<IMediaControl*>(this), object);
  if (iid == IID_IMediaEvent || iid == IID_IMediaEventEx)
    return GetInterface(static_cast<IMediaEventEx*>(this), object);
  if (iid == IID_IMediaEventSink) return GetInterface(static_cast<IMediaEventSink*>(this), object);
  if (iid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), object);
  if (iid == IID_IVideoWindow) return GetInterface(static_cast<IVideoWindow*>(this), object);
  if (iid == IID_IBasicVideo || iid == IID_IBasicVideo2)
    return GetInterface(static_cast<IBasicVideo2*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

// Membership.

bool CFilterGraph::InGraph(IBaseFilter* filter) {
  // Members are compared by pointer, so a filter must be named by the same IBaseFilter pointer
  // that was added.
  return std::any_of(m_filters.begin(), m_filters.end(), [&](const Member& m) { return m.filter == filter; });
}

HRESULT CFilterGraph::AddFilter(IBaseFilter* filter, LPCWSTR name) {
  if (filter == nullptr) return E_POINTER;
  CAutoLock lock(&m_lock);
  if (InGraph(filter)) return E_INVALIDARG;
  std::u16string base = name != nullptr && name[0] != 0 ? std::u16string(name) : std::u16string(u"Filter");
  auto taken = [&](const std::u16string& candidate) {
    return std::any_of(m_filters.begin(), m_filters.end(),
                       [&](const Member& m) { return m.name == candidate; });
  };
  std::u16string unique = base;
  HRESULT result = S_OK;
  // A name in use gets a numbered suffix until it is unique: with "Filter" and "Filter 0001"
  // taken, the next is "Filter 0002". VFW_S_DUPLICATE_NAME is a success code, so callers must test
  // with FAILED and not compare with S_OK.
  for (int n = 1; taken(unique); ++n) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, " %04d", n);
    unique = base + dshow::Widen(suffix);
    result = VFW_S_DUPLICATE_NAME;
  }
  // The filter joins before the list changes, so a refusal leaves nothing to undo here.
  HRESULT hr = filter->JoinFilterGraph(static_cast<IGraphBuilder*>(this), unique.c_str());
  if (FAILED(hr)) return hr;
  filter->AddRef();
  m_filters.push_back(Member{filter, unique});
  // A filter added later gets the graph's clock here; SetDefaultSyncSource covers those already
  // present.
  if (m_pClock != nullptr) filter->SetSyncSource(m_pClock);
  return result;
}

void CFilterGraph::RemoveAndDisconnect(IBaseFilter* filter) {
  PinList pins;
  ListPins(filter, PINDIR_INPUT, true, pins);
  for (IPin* pin : pins.pins) {
    IPin* peer = nullptr;
    if (SUCCEEDED(pin->ConnectedTo(&peer)) && peer != nullptr) {
      // Disconnect clears only the pin it is called on, so the peer and this pin are each told.
      peer->Disconnect();
      peer->Release();
    }
    pin->Disconnect();
  }
  auto found =
      std::find_if(m_filters.begin(), m_filters.end(), [&](const Member& m) { return m.filter == filter; });
  // A filter that is not a member has had its pins disconnected, but the graph holds no reference
  // to give back.
  if (found == m_filters.end()) return;
  m_filters.erase(found);
  filter->SetSyncSource(nullptr);
  filter->JoinFilterGraph(nullptr, nullptr);
  {
    // A removed filter can no longer report completion, and leaving it in the set would hold back
    // EC_COMPLETE for good. The event lock is taken inside m_lock here; taking the two in the
    // opposite order elsewhere could deadlock.
    std::lock_guard eventLock(m_eventLock);
    m_awaitingCompletion.erase(filter);
  }
  // This gives back the reference from AddFilter. It comes last because it may destroy the filter.
  filter->Release();
}

HRESULT CFilterGraph::RemoveFilter(IBaseFilter* filter) {
  if (filter == nullptr) return E_POINTER;
  CAutoLock lock(&m_lock);
  if (!InGraph(filter)) return VFW_E_NOT_FOUND;
  RemoveAndDisconnect(filter);
  return S_OK;
}

HRESULT CFilterGraph::EnumFilters(IEnumFilters** filters) {
  if (filters == nullptr) return E_POINTER;
  CAutoLock lock(&m_lock);
  std::vector<IBaseFilter*> list;
  for (const auto& member : m_filters) list.push_back(member.filter);
  *filters = new (std::nothrow) FilterList(std::move(list));
  return *filters != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT CFilterGraph::FindFilterByName(LPCWSTR name, IBaseFilter** filter) {
  if (name == nullptr || filter == nullptr) return E_POINTER;
  CAutoLock lock(&m_lock);
  *filter = nullptr;
  for (const auto& member : m_filters) {
    if (member.name == name) {
      *filter = member.filter;
      member.filter->AddRef();
      return S_OK;
    }
  }
  return VFW_E_NOT_FOUND;
}

// Connection.

HRESULT CFilterGraph::ConnectDirect(IPin* output, IPin* input, const AM_MEDIA_TYPE* type) {
  if (output == nullptr || input == nullptr) return E_POINTER;
  CAutoLock lock(&m_lock);
  PIN_DIRECTION direction;
  if (FAILED(output->QueryDirection(&direction)) || direction != PINDIR_OUTPUT)
    return VFW_E_INVALID_DIRECTION;
  if (FAILED(input->QueryDirection(&direction)) || direction != PINDIR_INPUT) return VFW_E_INVALID_DIRECTION;
  // No filter is inserted on this path, and a null type leaves the choice to the pins. Whether the
  // filters are stopped is left to the pins to check.
  return output->Connect(input, type);
}

HRESULT CFilterGraph::Reconnect(IPin* pin) {
  if (pin == nullptr) return E_POINTER;
  CAutoLock lock(&m_lock);
  IPin* peer = nullptr;
  if (FAILED(pin->ConnectedTo(&peer)) || peer == nullptr) return VFW_E_NOT_CONNECTED;
  PIN_DIRECTION direction;
  pin->QueryDirection(&direction);
  IPin* output = direction == PINDIR_OUTPUT ? pin : peer;
  IPin* input = direction == PINDIR_OUTPUT ? peer : pin;
  AM_MEDIA_TYPE type{};
  // The type has to be copied before the pins part, because a disconnected pin no longer reports
  // one.
  HRESULT hr = output->ConnectionMediaType(&type);
  if (SUCCEEDED(hr)) {
    output->Disconnect();
    input->Disconnect();
    // The same type is asked for again. If the pins refuse it, both stay disconnected and the
    // caller gets the error.
    hr = output->Connect(input, &type);
    FreeMediaType(type);
  }
  peer->Release();
  return hr;
}

HRESULT CFilterGraph::Disconnect(IPin* pin) {
  if (pin == nullptr) return E_POINTER;
  CAutoLock lock(&m_lock);
  return pin->Disconnect();
}

HRESULT CFilterGraph::Connect(IPin* output, IPin* input) {
  if (output == nullptr || input == nullptr) return E_POINTER;
  CAutoLock lock(&m_lock);
  if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
  return ConnectVia(output, input, 0);
}

HRESULT CFilterGraph::AddRegisteredFilter(const GUID& clsid, const std::u16string& name,
                                          IBaseFilter** filter) {
  HRESULT hr = dshow::FilterCatalog::Instance().CreateInstance(clsid, filter);
  if (FAILED(hr)) return hr;
  // On success the filter has two references: the graph's from AddFilter and the one from
  // CreateInstance, which the caller of this method must release.
  hr = AddFilter(*filter, name.c_str());
  if (FAILED(hr)) {
    (*filter)->Release();
    *filter = nullptr;
  }
  return hr;
}

HRESULT CFilterGraph::ConnectVia(IPin* output, IPin* input, int depth) {
  HRESULT direct = output->Connect(input, nullptr);
  if (SUCCEEDED(direct)) return direct;
  // An inserted filter cannot help an output that is already in use. Calls at depths 0 to 4 may
  // insert a filter and the call at depth 5 tries only the direct link, so a chain gains at most
  // five filters.
  if (direct == VFW_E_ALREADY_CONNECTED || depth >= kMaxInsertDepth) return direct;

  IBaseFilter* upstream = OwnerOf(output);
  IBaseFilter* downstream = OwnerOf(input);
  CLSID upstreamClass = GUID_NULL, downstreamClass = GUID_NULL;
  // The neighbours' classes are left out of the search below, so a filter is not linked to another
  // of its own kind. A class that cannot be found stays GUID_NULL.
  if (upstream != nullptr) upstream->GetClassID(&upstreamClass);
  if (downstream != nullptr) downstream->GetClassID(&downstreamClass);
  if (upstream != nullptr) upstream->Release();
  if (downstream != nullptr) downstream->Release();

  // Registered filters by merit; a filter is worth a try when it takes a type the output offers.
  auto offered = OfferedTypes(output);
  for (const auto& candidate : dshow::FilterCatalog::Instance().FiltersByMerit()) {
    // Filters at or below this merit are meant to be used only when asked for by name, so the
    // automatic search passes them over.
    if (candidate.merit <= MERIT_DO_NOT_USE) continue;
    if (candidate.clsid == upstreamClass || candidate.clsid == downstreamClass) continue;
    if (!HasRegisteredOutput(candidate) || !AcceptsOffered(candidate, offered)) continue;
    IBaseFilter* inserted = nullptr;
    if (FAILED(AddRegisteredFilter(candidate.clsid, candidate.name, &inserted))) continue;
    bool joined = false;
    PinList inputs;
    ListPins(inserted, PINDIR_INPUT, false, inputs);
    for (IPin* insertedInput : inputs.pins) {
      // Each input of the new filter is a separate chance; a refusal just moves on to the next
      // one.
      if (FAILED(output->Connect(insertedInput, nullptr))) continue;
      PinList outputs;
      ListPins(inserted, PINDIR_OUTPUT, false, outputs);
      for (IPin* insertedOutput : outputs.pins) {
        // The new filter's output now takes the place of the original one. For a source that needs
        // a parser and a decoder, depth 0 inserts the parser, depth 1 the decoder, and depth 2
        // links the decoder directly to the input.
        if (SUCCEEDED(ConnectVia(insertedOutput, input, depth + 1))) {
          joined = true;
          break;
        }
      }
      if (joined) break;
      // Both ends are freed before the next try, since a pin that is still connected answers
      // VFW_E_ALREADY_CONNECTED.
      output->Disconnect();
      insertedInput->Disconnect();
    }
    if (joined) {
      // Only the local reference goes; the graph's own keeps the filter in place.
      inserted->Release();
      return S_OK;
    }
    // A candidate that led nowhere leaves the graph again, so failed tries do not pile up as
    // members.
    RemoveAndDisconnect(inserted);
    inserted->Release();
  }
  // Type refusals are the expected reason for needing a filter in between, so they become
  // VFW_E_CANNOT_CONNECT. Another failure of the direct try, such as VFW_E_NOT_STOPPED, says more
  // and is returned as it is.
  return FAILED(direct) && direct != VFW_E_NO_ACCEPTABLE_TYPES && direct != VFW_E_TYPE_NOT_ACCEPTED
             ? direct
             : VFW_E_CANNOT_CONNECT;
}

HRESULT CFilterGraph::Render(IPin* output) {
  if (output == nullptr) return E_POINTER;
  CAutoLock lock(&m_lock);
  if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
  PIN_DIRECTION direction;
  if (FAILED(output->QueryDirection(&direction)) || direction != PINDIR_OUTPUT)
    return VFW_E_INVALID_DIRECTION;
  if (IsConnected(output)) return VFW_E_ALREADY_CONNECTED;
  return RenderVia(output, 0);
}

// Connects the output to an input pin of `filter` and renders each of the filter's outputs in turn.
HRESULT CFilterGraph::RenderThroughFilter(IPin* output, IBaseFilter* filter, int depth) {
  PinList inputs;
  ListPins(filter, PINDIR_INPUT, false, inputs);
  for (IPin* input : inputs.pins) {
    if (IsConnected(input)) continue;
    if (FAILED(output->Connect(input, nullptr))) continue;
    PinList outputs;
    ListPins(filter, PINDIR_OUTPUT, false, outputs);
    // A filter without output pins leaves this true, and that is where the recursion ends
    // successfully. Otherwise each unconnected output must find its own way to a renderer.
    bool rendered = true;
    for (IPin* next : outputs.pins) {
      if (IsConnected(next)) continue;
      if (FAILED(RenderVia(next, depth + 1))) {
        rendered = false;
        break;
      }
    }
    if (rendered) return S_OK;
    // The output is freed so that the caller can offer it to another input or filter.
    output->Disconnect();
    input->Disconnect();
  }
  return VFW_E_CANNOT_RENDER;
}

HRESULT CFilterGraph::RenderVia(IPin* output, int depth) {
  // Each level connects one more filter, so a chain from the first output holds at most five
  // filters.
  if (depth >= kMaxInsertDepth) return VFW_E_CANNOT_RENDER;
  IBaseFilter* own = OwnerOf(output);
  // The pointer is still compared and asked for its class below; that relies on the caller's
  // reference to the output pin keeping its filter alive.
  if (own != nullptr) own->Release();

  // Filters already in the graph first, renderers (filters without output pins) before the others.
  std::vector<IBaseFilter*> present;
  // A separate list is needed because the tries below add members to m_filters and remove them,
  // which would invalidate a loop over it.
  for (const auto& member : m_filters)
    if (member.filter != own) present.push_back(member.filter);
  // The stable sort keeps graph order within both groups. Decoder, speaker, splitter, screen
  // becomes speaker, screen, decoder, splitter when only speaker and screen lack output pins.
  std::stable_sort(present.begin(), present.end(), [](IBaseFilter* a, IBaseFilter* b) {
    PinList outA, outB;
    ListPins(a, PINDIR_OUTPUT, false, outA);
    ListPins(b, PINDIR_OUTPUT, false, outB);
    return outA.pins.empty() && !outB.pins.empty();
  });
  for (IBaseFilter* filter : present) {
    // The list holds bare pointers, so the filter gets a reference for the length of the try.
    filter->AddRef();
    HRESULT hr = RenderThroughFilter(output, filter, depth);
    filter->Release();
    if (SUCCEEDED(hr)) return hr;
  }

  // Then registered filters by merit.
  CLSID ownClass = GUID_NULL;
  if (own != nullptr) own->GetClassID(&ownClass);
  auto offered = OfferedTypes(output);
  for (const auto& candidate : dshow::FilterCatalog::Instance().FiltersByMerit()) {
    // The output's own class is skipped, so a converter does not feed another of its kind. Longer
    // circles are ended by the depth limit.
    if (candidate.merit <= MERIT_DO_NOT_USE || candidate.clsid == ownClass) continue;
    if (!AcceptsOffered(candidate, offered)) continue;
    IBaseFilter* inserted = nullptr;
    if (FAILED(AddRegisteredFilter(candidate.clsid, candidate.name, &inserted))) continue;
    // The new filter is handled like one that was present: connect an input, then render its
    // outputs one level deeper.
    HRESULT hr = RenderThroughFilter(output, inserted, depth);
    if (SUCCEEDED(hr)) {
      inserted->Release();
      return hr;
    }
    RemoveAndDisconnect(inserted);
    inserted->Release();
  }
  return VFW_E_CANNOT_RENDER;
}

// State.

std::vector<IBaseFilter*> CFilterGraph::DownstreamFirst() {
  // A filter is placed once every filter its output pins feed has been placed.
  std::vector<IBaseFilter*> remaining;
  // For source, decoder, renderer in graph order, the first scan passes over the source and
  // decoder and places the renderer. The next scans place the decoder and then the source.
  for (const auto& member : m_filters) remaining.push_back(member.filter);
  std::vector<IBaseFilter*> ordered;
  while (!remaining.empty()) {
    bool placed = false;
    for (auto it = remaining.begin(); it != remaining.end(); ++it) {
      PinList outputs;
      ListPins(*it, PINDIR_OUTPUT, false, outputs);
      bool ready = true;
      for (IPin* pin : outputs.pins) {
        IPin* peer = nullptr;
        if (FAILED(pin->ConnectedTo(&peer)) || peer == nullptr) continue;
        IBaseFilter* next = OwnerOf(peer);
        peer->Release();
        if (next != nullptr) {
          // Only a feed into a filter not yet placed holds this one back. A filter connected to
          // itself is let through, or it would wait for itself.
          if (std::find(remaining.begin(), remaining.end(), next) != remaining.end() && next != *it)
            ready = false;
          next->Release();
        }
      }
      if (ready) {
        ordered.push_back(*it);
        // Erasing invalidates the iterator, so the loop has to be left here; the scan then starts
        // again from the front.
        remaining.erase(it);
        placed = true;
        break;
      }
    }
    if (!placed) {  // a loop of connections: keep the rest in graph order
      ordered.insert(ordered.end(), remaining.begin(), remaining.end());
      break;
    }
  }
  return ordered;
}

std::vector<IBaseFilter*> CFilterGraph::Renderers() {
  // A renderer takes data in and passes nothing on.
  std::vector<IBaseFilter*> renderers;
  for (const auto& member : m_filters) {
    PinList pins;
    ListPins(member.filter, PINDIR_INPUT, true, pins);
    bool connectedInput = false, connectedOutput = false;
    for (IPin* pin : pins.pins) {
      PIN_DIRECTION direction;
      if (FAILED(pin->QueryDirection(&direction)) || !IsConnected(pin)) continue;
      (direction == PINDIR_INPUT ? connectedInput : connectedOutput) = true;
    }
    // Connections decide, not the kind of filter: one whose output pin is unconnected counts as a
    // renderer, and one with no connected input does not.
    if (connectedInput && !connectedOutput) renderers.push_back(member.filter);
  }
  return renderers;
}

void CFilterGraph::ResetCompletion() {
  // The renderers are gathered before the event lock is taken, so no filter is called while it is
  // held.
  auto renderers = Renderers();
  std::lock_guard eventLock(m_eventLock);
  m_awaitingCompletion = std::set<IBaseFilter*>(renderers.begin(), renderers.end());
  m_renderersCounted = renderers.size();
  m_completionSent = false;
}

HRESULT CFilterGraph::SetDefaultSyncSource() {
  CAutoLock lock(&m_lock);
  IReferenceClock* clock = nullptr;
  // The new clock is made before the old one is released, so a failure leaves the graph's clock as
  // it was.
  HRESULT hr = CSystemClock::Create(&clock);
  if (FAILED(hr)) return hr;
  if (m_pClock != nullptr) m_pClock->Release();
  m_pClock = clock;
  for (const auto& member : m_filters) member.filter->SetSyncSource(m_pClock);
  return S_OK;
}

HRESULT CFilterGraph::Pause() {
  CAutoLock lock(&m_lock);
  if (m_state == State_Paused) return S_OK;
  if (m_pClock == nullptr) {
    HRESULT hr = SetDefaultSyncSource();
    if (FAILED(hr)) return hr;
  }
  // Only a start from stop begins a new count. Pausing a running graph keeps the renderers that
  // have already completed crossed off.
  if (m_state == State_Stopped) ResetCompletion();
  if (m_state == State_Running) {
    REFERENCE_TIME now = 0;
    m_pClock->GetTime(&now);
    // This is the stream time reached so far, from which Run goes on later.
    m_tPausedAt = now - m_tStart;
  }
  HRESULT result = S_OK;
  // Downstream filters go first, so that a receiver is ready before the filter feeding it begins
  // to send.
  for (IBaseFilter* filter : DownstreamFirst()) {
    HRESULT hr = filter->Pause();
    if (FAILED(hr)) {
      // The filters that did pause are stopped too, so the graph is not left half paused.
      StopFilters();
      return hr;
    }
    // Codes such as S_FALSE, for a filter still on its way to the paused state, are handed to the
    // caller without stopping the loop.
    if (hr != S_OK) result = hr;
  }
  m_state = State_Paused;
  return result;
}

HRESULT CFilterGraph::Run() {
  CAutoLock lock(&m_lock);
  if (m_state == State_Running) return S_OK;
  if (m_state == State_Stopped) {
    // Going through Pause makes sure there is a clock, which is why m_pClock is used below without
    // a null test.
    HRESULT hr = Pause();
    if (FAILED(hr)) return hr;
  }
  // Times are in units of 100 ns, so the lead of 100,000 is 10 ms. With the clock at 500,000,000
  // and a pause at 30,000,000 (3 s), m_tStart becomes 470,100,000, and the stream time is back at
  // 30,000,000 after 10 ms.
  REFERENCE_TIME now = 0;
  m_pClock->GetTime(&now);
  // Stream time goes on from where the pause left it; a small lead lets every filter start in time.
  m_tStart = now - m_tPausedAt + 10 * 10000;
  for (IBaseFilter* filter : DownstreamFirst()) {
    HRESULT hr = filter->Run(m_tStart);
    if (FAILED(hr)) {
      StopFilters();
      return hr;
    }
  }
  m_state = State_Running;
  return S_OK;
}

void CFilterGraph::StopFilters() {
  // The flag is up while the filters stop, which is when a streaming thread calling Stop must not
  // wait for m_lock.
  m_bStopping = true;
  for (IBaseFilter* filter : DownstreamFirst()) filter->Stop();
  m_state = State_Stopped;
  // Stopping also resets the position, so the next run begins at 0 unless SetPositions moves it
  // first.
  m_tPausedAt = 0;
  m_bStopping = false;
}

HRESULT CFilterGraph::Stop() {
  // A streaming thread that stops the graph while the application's Stop waits for that thread must not
  // wait in turn: it gives up as soon as it sees a Stop under way.
  while (!m_lock.Native().try_lock()) {
    // S_OK here does not mean that the graph has stopped yet; the other thread finishes the work
    // once this one returns.
    if (m_bStopping) return S_OK;
    // When the lock is held for some other reason, the loop tries again about every millisecond
    // and then stops the graph itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  StopFilters();
  m_lock.Unlock();
  return S_OK;
}

HRESULT CFilterGraph::GetState(LONG milliSecondsTimeout, OAFilterState* state) {
  if (state == nullptr) return E_POINTER;
  CAutoLock lock(&m_lock);
  *state = m_state;
  HRESULT result = S_OK;
  // A negative timeout becomes the largest DWORD, which stands for an endless wait. The value is
  // passed to each filter in turn and is not shared out among them.
  DWORD timeout = milliSecondsTimeout < 0 ? 0xFFFFFFFF : static_cast<DWORD>(milliSecondsTimeout);
  for (const auto& member : m_filters) {
    FILTER_STATE filterState;
    HRESULT hr = member.filter->GetState(timeout, &filterState);
    if (FAILED(hr)) return hr;
    // An intermediate state outranks VFW_S_CANT_CUE: whichever comes first, the result is
    // VFW_S_STATE_INTERMEDIATE if one filter reports it.
    if (hr == VFW_S_STATE_INTERMEDIATE) result = hr;
    if (hr == VFW_S_CANT_CUE && result == S_OK) result = hr;
  }
  return result;
}

HRESULT CFilterGraph::StopWhenReady() {
  HRESULT hr = Pause();
  if (FAILED(hr)) return hr;
  return Stop();
}

// Events.

void CFilterGraph::QueueEvent(const Event& event) {
  // The caller must hold m_eventLock. All waiters are woken because GetEvent and WaitForCompletion
  // wait for different things, and a single wake-up could reach a thread that cannot use the
  // event.
  m_events.push_back(event);
  m_eventArrived.notify_all();
}

HRESULT CFilterGraph::Notify(LONG eventCode, LONG_PTR param1, LONG_PTR param2) {
  std::lock_guard eventLock(m_eventLock);
  if (eventCode == EC_COMPLETE && m_defaultCompletion) {
    // One completion for the graph, once every renderer has completed.
    auto* filter = reinterpret_cast<IBaseFilter*>(param2);
    // The pointer is only compared with the set, so an unknown filter changes nothing. With a
    // sound and a video renderer, the first report just shortens the set; the second empties it
    // and queues the graph's single EC_COMPLETE.
    m_awaitingCompletion.erase(filter);
    if (m_awaitingCompletion.empty() && !m_completionSent) {
      m_completionSent = true;
      QueueEvent(Event{EC_COMPLETE, S_OK, 0});
    }
    return S_OK;
  }
  // Other events, and completions while default handling is cancelled, are queued with the
  // parameters they came with.
  QueueEvent(Event{eventCode, param1, param2});
  return S_OK;
}

HRESULT CFilterGraph::GetEventHandle(OAEVENT* handle) {
  // No handle is offered, so a caller has to wait through GetEvent or WaitForCompletion.
  if (handle != nullptr) *handle = 0;
  return E_NOTIMPL;
}

HRESULT CFilterGraph::GetEvent(LONG* eventCode, LONG_PTR* param1, LONG_PTR* param2,
                               LONG milliSecondsTimeout) {
  if (eventCode == nullptr || param1 == nullptr || param2 == nullptr) return E_POINTER;
  std::unique_lock eventLock(m_eventLock);
  auto ready = [this] { return !m_events.empty(); };
  // A negative timeout waits without limit and 0 only looks at the queue. On E_ABORT the three
  // outputs are left untouched.
  if (milliSecondsTimeout < 0)
    m_eventArrived.wait(eventLock, ready);
  else if (!m_eventArrived.wait_for(eventLock, std::chrono::milliseconds(milliSecondsTimeout), ready))
    return E_ABORT;
  // Events leave in the order in which they were queued.
  Event event = m_events.front();
  m_events.pop_front();
  *eventCode = event.code;
  *param1 = event.param1;
  *param2 = event.param2;
  return S_OK;
}

HRESULT CFilterGraph::WaitForCompletion(LONG milliSecondsTimeout, LONG* eventCode) {
  if (eventCode == nullptr) return E_POINTER;
  *eventCode = 0;
  std::unique_lock eventLock(m_eventLock);
  auto ending = [this] {
    // Completion, an abort by error and an abort by the user all end the wait; the caller tells
    // them apart by *eventCode.
    return std::find_if(m_events.begin(), m_events.end(), [](const Event& e) {
      return e.code == EC_COMPLETE || e.code == EC_ERRORABORT || e.code == EC_USERABORT;
    });
  };
  auto found = [&] { return ending() != m_events.end(); };
  if (milliSecondsTimeout < 0)
    m_eventArrived.wait(eventLock, found);
  else if (!m_eventArrived.wait_for(eventLock, std::chrono::milliseconds(milliSecondsTimeout), found))
    return E_ABORT;
  // The search runs again under the same lock, so the iterator is valid for the erase. Only this
  // event is taken, and earlier ones stay queued for GetEvent.
  auto event = ending();
  *eventCode = event->code;
  m_events.erase(event);
  return S_OK;
}

HRESULT CFilterGraph::CancelDefaultHandling(LONG eventCode) {
  if (eventCode != EC_COMPLETE) return S_FALSE;
  std::lock_guard eventLock(m_eventLock);
  // From now on each renderer's own EC_COMPLETE reaches the queue. Other codes have no default
  // handling here, hence S_FALSE above.
  m_defaultCompletion = false;
  return S_OK;
}

HRESULT CFilterGraph::RestoreDefaultHandling(LONG eventCode) {
  if (eventCode != EC_COMPLETE) return S_FALSE;
  std::lock_guard eventLock(m_eventLock);
  m_defaultCompletion = true;
  return S_OK;
}

HRESULT CFilterGraph::FreeEventParams(LONG /*eventCode*/, LONG_PTR /*param1*/, LONG_PTR /*param2*/) {
  // No event of this graph carries memory.
  return S_OK;
}

HRESULT CFilterGraph::SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData) {
  std::lock_guard eventLock(m_eventLock);
  m_notifyWindow = window;
  m_notifyMessage = message;
  m_notifyInstance = instanceData;
  return S_OK;
}

HRESULT CFilterGraph::SetNotifyFlags(LONG noNotifyFlags) {
  std::lock_guard eventLock(m_eventLock);
  m_notifyFlags = noNotifyFlags;
  return S_OK;
}

HRESULT CFilterGraph::GetNotifyFlags(LONG* noNotifyFlags) {
  if (noNotifyFlags == nullptr) return E_POINTER;
  std::lock_guard eventLock(m_eventLock);
  *noNotifyFlags = m_notifyFlags;
  return S_OK;
}

// Seeking: the renderers pass the calls upstream to the filters that can seek.

HRESULT CFilterGraph::GetCapabilities(DWORD* capabilities) {
  if (capabilities == nullptr) return E_POINTER;
  CAutoLock lock(&m_lock);
  DWORD all = 0;
  bool any = false;
  for (IBaseFilter* renderer : Renderers()) {
    IMediaSeeking* seeking = nullptr;
    if (FAILED(renderer->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)))) continue;
    DWORD caps = 0;
    if (SUCCEEDED(seeking->GetCapabilities(&caps))) {
      // The graph can do only what each answering renderer can. If one reports duration and
      // absolute seeking and another only duration, duration is left. The current position is
      // added at the end because the graph works it out from its own clock.
      all = any ? (all & caps) : caps;
      any = true;
    }
    seeking->Release();
  }
  *capabilities = all | AM_SEEKING_CanGetCurrentPos;
  return S_OK;
}

HRESULT CFilterGraph::CheckCapabilities(DWORD* capabilities) {
  if (capabilities == nullptr) return E_POINTER;
  DWORD have = 0;
  GetCapabilities(&have);
  // The caller's mask is both question and answer. All wanted bits present gives S_OK, some
  // S_FALSE and none E_FAIL, while an empty request counts as met.
  DWORD wanted = *capabilities;
  *capabilities = wanted & have;
  if (*capabilities == wanted) return S_OK;
  return *capabilities != 0 ? S_FALSE : E_FAIL;
}

HRESULT CFilterGraph::IsFormatSupported(const GUID* format) {
  if (format == nullptr) return E_POINTER;
  // Media time is the single format the graph accepts, so the format methods below need no stored
  // choice.
  return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

HRESULT CFilterGraph::QueryPreferredFormat(GUID* format) {
  if (format == nullptr) return E_POINTER;
  *format = TIME_FORMAT_MEDIA_TIME;
  return S_OK;
}

HRESULT CFilterGraph::GetTimeFormat(GUID* format) {
  return QueryPreferredFormat(format);
}

HRESULT CFilterGraph::IsUsingTimeFormat(const GUID* format) {
  return IsFormatSupported(format);
}

HRESULT CFilterGraph::SetTimeFormat(const GUID* format) {
  if (format == nullptr) return E_POINTER;
  return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : E_INVALIDARG;
}

HRESULT CFilterGraph::GetDuration(LONGLONG* duration) {
  if (duration == nullptr) return E_POINTER;
  CAutoLock lock(&m_lock);
  // This stays E_NOTIMPL, with a duration of 0, when no renderer can tell.
  HRESULT result = E_NOTIMPL;
  LONGLONG longest = 0;
  for (IBaseFilter* renderer : Renderers()) {
    IMediaSeeking* seeking = nullptr;
    if (FAILED(renderer->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)))) continue;
    LONGLONG value = 0;
    if (SUCCEEDED(seeking->GetDuration(&value))) {
      // Streams may differ in length, and the graph lasts as long as the longest: 90 s of sound
      // and 88 s of video give 90 s.
      longest = std::max(longest, value);
      result = S_OK;
    }
    seeking->Release();
  }
  *duration = longest;
  return result;
}

HRESULT CFilterGraph::GetStopPosition(LONGLONG* stop) {
  if (stop == nullptr) return E_POINTER;
  CAutoLock lock(&m_lock);
  for (IBaseFilter* renderer : Renderers()) {
    IMediaSeeking* seeking = nullptr;
    if (FAILED(renderer->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)))) continue;
    HRESULT hr = seeking->GetStopPosition(stop);
    seeking->Release();
    // The first renderer that answers decides; unlike durations, stop positions are not compared.
    if (SUCCEEDED(hr)) return hr;
  }
  return E_NOTIMPL;
}

HRESULT CFilterGraph::GetCurrentPosition(LONGLONG* current) {
  if (current == nullptr) return E_POINTER;
  CAutoLock lock(&m_lock);
  // While running, the position is the clock time less m_tStart. During the 10 ms lead after a
  // start from 0 that would be negative, so it is held at 0. In the other states the stored
  // position is returned.
  if (m_state == State_Running && m_pClock != nullptr) {
    REFERENCE_TIME now = 0;
    m_pClock->GetTime(&now);
    *current = std::max<LONGLONG>(0, now - m_tStart);
  } else {
    *current = m_tPausedAt;
  }
  return S_OK;
}

HRESULT CFilterGraph::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
  CAutoLock lock(&m_lock);
  // The mode is a number within the mask and not a set of separate bits, so it has to be masked
  // and compared as a whole.
  bool positioning = (currentFlags & AM_SEEKING_PositioningBitsMask) != AM_SEEKING_NoPositioning;
  if (positioning && current == nullptr) return E_POINTER;
  HRESULT result = E_NOTIMPL;
  for (IBaseFilter* renderer : Renderers()) {
    IMediaSeeking* seeking = nullptr;
    if (FAILED(renderer->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)))) continue;
    // A renderer may write into the values it is given, so each one gets fresh copies of the
    // caller's positions.
    LONGLONG currentCopy = current != nullptr ? *current : 0, stopCopy = stop != nullptr ? *stop : 0;
    HRESULT hr = seeking->SetPositions(current != nullptr ? &currentCopy : nullptr, currentFlags,
                                       stop != nullptr ? &stopCopy : nullptr, stopFlags);
    seeking->Release();
    // One success is enough: E_FAIL followed by S_OK ends as S_OK, and S_OK followed by E_FAIL
    // stays S_OK. Without a success, the first code other than E_NOTIMPL stands.
    if (SUCCEEDED(hr) || result == E_NOTIMPL) result = hr;
  }
  if (positioning && (currentFlags & AM_SEEKING_PositioningBitsMask) == AM_SEEKING_AbsolutePositioning) {
    // The stream time starts again from the new position.
    if (m_state == State_Running && m_pClock != nullptr) {
      REFERENCE_TIME now = 0;
      m_pClock->GetTime(&now);
      // GetCurrentPosition then starts from the new place: with the clock at 900 and a target of
      // 200, m_tStart is 700, and 900 less 700 gives 200.
      m_tStart = now - *current;
    } else {
      m_tPausedAt = *current;
    }
    // After a seek the renderers can reach the end once more, so completion is counted anew. A
    // stopped graph does not need this, because Pause resets the count when it starts.
    if (m_state != State_Stopped) ResetCompletion();
  }
  // The caller's own variables are filled only on request, with the graph's position and not with
  // what a renderer wrote into its copy.
  if (current != nullptr && (currentFlags & AM_SEEKING_ReturnTime)) GetCurrentPosition(current);
  if (stop != nullptr && (stopFlags & AM_SEEKING_ReturnTime)) {
    LONGLONG value = 0;
    if (SUCCEEDED(GetStopPosition(&value))) *stop = value;
  }
  return result;
}

HRESULT CFilterGraph::GetPositions(LONGLONG* current, LONGLONG* stop) {
  if (current != nullptr) GetCurrentPosition(current);
  // A missing stop position is reported as 0 and does not make the call fail.
  if (stop != nullptr && FAILED(GetStopPosition(stop))) *stop = 0;
  return S_OK;
}

HRESULT CFilterGraph::SetRate(double rate) {
  // Zero is refused because it would mean no progress at all; pausing is done through Pause.
  if (rate == 0.0) return E_INVALIDARG;
  CAutoLock lock(&m_lock);
  m_rate = rate;
  for (IBaseFilter* renderer : Renderers()) {
    IMediaSeeking* seeking = nullptr;
    if (FAILED(renderer->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)))) continue;
    seeking->SetRate(rate);
    seeking->Release();
  }
  return S_OK;
}

HRESULT CFilterGraph::GetRate(double* rate) {
  if (rate == nullptr) return E_POINTER;
  CAutoLock lock(&m_lock);
  *rate = m_rate;
  return S_OK;
}

// Video window and basic video: the first filter in the graph that has them.

template <typename Interface>
HRESULT CFilterGraph::FindInterface(REFIID iid, Interface** found) {
  // The lock covers only the search. The interface comes back with its own reference, so the
  // caller can use it unlocked and must release it.
  CAutoLock lock(&m_lock);
  *found = nullptr;
  for (const auto& member : m_filters)
    if (SUCCEEDED(member.filter->QueryInterface(iid, reinterpret_cast<void**>(found)))) return S_OK;
  return E_NOINTERFACE;
}

// Forms the whole body of a forwarding method, including its return, and leaves the last semicolon
// to the place of use. The locals are named window and hr, so a method's parameters must have
// other names.
#define VIDEO_WINDOW_CALL(expression)                    \
  IVideoWindow* window = nullptr;                        \
  HRESULT hr = FindInterface(IID_IVideoWindow, &window); \
  if (FAILED(hr)) return hr;                             \
  hr = window->expression;                               \
  window->Release();                                     \
  return hr

// Works like VIDEO_WINDOW_CALL but reserves the names video and hr. It asks for IBasicVideo2, so a
// filter that has only IBasicVideo is not found.
#define BASIC_VIDEO_CALL(expression)                    \
  IBasicVideo2* video = nullptr;                        \
  HRESULT hr = FindInterface(IID_IBasicVideo2, &video); \
  if (FAILED(hr)) return hr;                            \
  hr = video->expression;                               \
  video->Release();                                     \
  return hr

// The methods from here to GetWindowPosition look up the filter anew on each call, so they follow
// changes in the graph. They return E_NOINTERFACE when no member has a video window, and otherwise
// the filter's own result.
HRESULT CFilterGraph::put_WindowStyle(LONG style) {
  VIDEO_WINDOW_CALL(put_WindowStyle(style));
}
HRESULT CFilterGraph::get_WindowStyle(LONG* style) {
  VIDEO_WINDOW_CALL(get_WindowStyle(style));
}
HRESULT CFilterGraph::put_Visible(LONG visible) {
  VIDEO_WINDOW_CALL(put_Visible(visible));
}
HRESULT CFilterGraph::get_Visible(LONG* visible) {
  VIDEO_WINDOW_CALL(get_Visible(visible));
}
HRESULT CFilterGraph::put_Owner(OAHWND owner) {
  VIDEO_WINDOW_CALL(put_Owner(owner));
}
HRESULT CFilterGraph::get_Owner(OAHWND* owner) {
  VIDEO_WINDOW_CALL(get_Owner(owner));
}
HRESULT CFilterGraph::put_MessageDrain(OAHWND drain) {
  VIDEO_WINDOW_CALL(put_MessageDrain(drain));
}
HRESULT CFilterGraph::get_MessageDrain(OAHWND* drain) {
  VIDEO_WINDOW_CALL(get_MessageDrain(drain));
}
HRESULT CFilterGraph::put_FullScreenMode(LONG fullScreen) {
  VIDEO_WINDOW_CALL(put_FullScreenMode(fullScreen));
}
HRESULT CFilterGraph::get_FullScreenMode(LONG* fullScreen) {
  VIDEO_WINDOW_CALL(get_FullScreenMode(fullScreen));
}
HRESULT CFilterGraph::SetWindowForeground(LONG focus) {
  VIDEO_WINDOW_CALL(SetWindowForeground(focus));
}
HRESULT CFilterGraph::SetWindowPosition(LONG left, LONG top, LONG width, LONG height) {
  VIDEO_WINDOW_CALL(SetWindowPosition(left, top, width, height));
}
HRESULT CFilterGraph::GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height) {
  VIDEO_WINDOW_CALL(GetWindowPosition(left, top, width, height));
}

// The basic video calls check no arguments themselves; pointers go to the filter as they came, and
// on E_NOINTERFACE the outputs are not written.
HRESULT CFilterGraph::get_AvgTimePerFrame(REFTIME* time) {
  BASIC_VIDEO_CALL(get_AvgTimePerFrame(time));
}
HRESULT CFilterGraph::get_SourceWidth(LONG* width) {
  BASIC_VIDEO_CALL(get_SourceWidth(width));
}
HRESULT CFilterGraph::get_SourceHeight(LONG* height) {
  BASIC_VIDEO_CALL(get_SourceHeight(height));
}
HRESULT CFilterGraph::GetVideoSize(LONG* width, LONG* height) {
  BASIC_VIDEO_CALL(GetVideoSize(width, height));
}
HRESULT CFilterGraph::GetPreferredAspectRatio(LONG* aspectX, LONG* aspectY) {
  BASIC_VIDEO_CALL(GetPreferredAspectRatio(aspectX, aspectY));
}
