/*
 * Builds, runs and takes down one DirectShow graph that joins a source filter to a sink filter.
 * Build picks a builder by mode; each builder starts with CreateGraphManager, which clears the
 * former graph, then fills source_ and sink_, sets up the board and ends in AddAndConnect, which
 * alone sets built_. Successive FindBoard calls share boardInUse_, so the order of the searches
 * decides which board plays which part. That mark outlives TearDown and changes only when a board
 * is found or ClearBoardInUse is called.
 */
#include "Applications/Hallovar/DemoGraph.h"

#include <cstring>

#include "Applications/Hallovar/GraphHelpers.h"
#include "Filters/Common/StreamFilterIds.h"
#include "Filters/Common/StreamFilterInterfaces.h"
#include "Include/BoardSettings.h"
#include "Include/PictureKinds.h"
#include "Libraries/Zentrox/Zentrox.h"
#include "Platform/Com/ComApi.h"
#include "Platform/Files/Clock.h"

namespace {

constexpr DWORD kContextAll = 0x17;
constexpr ULONG kHdmiConnector = 15;
// Zero-based index, so a display name needs at least 76 characters to yield an identity; one of 75
// gives 0, 0.
constexpr size_t kBoardIdentityAt = 74;

void Log(const char* text, HRESULT hr) {
  LogMessage("QUELMAR", text, false, static_cast<DWORD>(hr));
}

HRESULT CreateFilter(REFCLSID clsid, IBaseFilter** filter) {
  return CoCreateInstance(clsid, nullptr, kContextAll, IID_IBaseFilter, reinterpret_cast<void**>(filter));
}

// The HRESULT is dropped: a null object and an unsupported interface both give an empty pointer,
// which callers must test. A non-empty result owns its reference and releases it at the end of its
// scope.
template <class Interface>
CComPtr<Interface> Query(IUnknown* object, REFIID iid) {
  CComPtr<Interface> result;
  if (object) object->QueryInterface(iid, reinterpret_cast<void**>(&result));
  return result;
}

// Characters 74 and 75 of a display name (low 8 bits); both 0 when the name is missing or shorter.
void BoardIdentity(const OLECHAR* name, BYTE identity[2]) {
  identity[0] = identity[1] = 0;
  if (!name) return;
  size_t length = 0;
  while (name[length]) ++length;
  if (length < kBoardIdentityAt + 2) return;
  identity[0] = static_cast<BYTE>(name[kBoardIdentityAt]);
  identity[1] = static_cast<BYTE>(name[kBoardIdentityAt + 1]);
}

std::u16string Wide(const QString& text) {
  return text.toStdU16String();
}

// Changes pllHigh alone, so callers read the block from the board first and write the whole of it
// back, keeping the other registers.
void SetPllHigh(tChipRegisterBlock& block, BYTE value) {
  for (tChipRegisters& chip : block.chip) chip.pllHigh = value;
}

}  // namespace

HRESULT DemoGraph::FindBoard(REFGUID category, IBaseFilter** filter) {
  *filter = nullptr;
  CComPtr<ICreateDevEnum> devices;
  CComPtr<IEnumMoniker> monikers;
  HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, kContextAll, IID_ICreateDevEnum,
                                reinterpret_cast<void**>(&devices));
  if (SUCCEEDED(hr)) hr = devices->CreateClassEnumerator(category, &monikers, 0);
  const IID* boardInterface = BoardInterfaceOfCategory(category);
  // CreateClassEnumerator answers S_FALSE with no enumerator for an empty category, which
  // SUCCEEDED would let through; hence the exact test for S_OK.
  if (hr == S_OK && monikers) {
    for (;;) {
      CComPtr<IMoniker> moniker;
      ULONG fetched = 0;
      if (monikers->Next(1, &moniker, &fetched) != S_OK || !moniker) break;
      CComPtr<IBaseFilter> candidate;
      if (FAILED(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                       reinterpret_cast<void**>(&candidate))) ||
          !candidate) {
        // A device that can't be bound is passed over, so it doesn't end the search for those
        // after it.
        continue;
      }
      LPOLESTR name = nullptr;
      if (FAILED(moniker->GetDisplayName(nullptr, nullptr, &name))) name = nullptr;
      BYTE identity[2];
      BoardIdentity(name, identity);
      if (name) CoTaskMemFree(name);
      // Identity 0, 0 means unknown and never counts as in use. Without the non-zero test, a
      // cleared mark would match every board whose name is missing or short, and none of them
      // could be chosen.
      const bool inUse = (identity[0] != 0 || identity[1] != 0) && identity[0] == boardInUse_[0] &&
                         identity[1] == boardInUse_[1];
      if (inUse) continue;
      // The query only tests for support; its temporary reference is released at once. A category
      // with no board interface therefore finds nothing and ends in E_FAIL.
      if (boardInterface && Query<IUnknown>(candidate, *boardInterface)) {
        // There is a single mark, so the board found last replaces the one before. The caller
        // receives the candidate's reference through Detach and must release it.
        boardInUse_[0] = identity[0];
        boardInUse_[1] = identity[1];
        *filter = candidate.Detach();
        return S_OK;
      }
    }
  }
  return E_FAIL;
}

// Tearing down first leaves the members empty before they are filled again. If a later step fails,
// the objects already created stay in the members until the next TearDown.
HRESULT DemoGraph::CreateGraphManager() {
  TearDown();
  HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, kContextAll, IID_IFilterGraph,
                                reinterpret_cast<void**>(&filterGraph_));
  if (FAILED(hr)) return hr;
  hr = filterGraph_->QueryInterface(IID_IGraphBuilder, reinterpret_cast<void**>(&graphBuilder_));
  if (FAILED(hr)) return hr;
  return filterGraph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&mediaControl_));
}

HRESULT DemoGraph::AddAndConnect(const char16_t* sourceName, const char16_t* sinkName, bool intelligent) {
  HRESULT hr = filterGraph_->AddFilter(source_, reinterpret_cast<LPCWSTR>(sourceName));
  if (FAILED(hr)) return hr;
  hr = filterGraph_->AddFilter(sink_, reinterpret_cast<LPCWSTR>(sinkName));
  if (FAILED(hr)) return hr;
  CComPtr<IPin> out;
  CComPtr<IPin> in;
  // The results of FindPin aren't looked at; a pin that is still null afterwards is what fails the
  // connection.
  FindPin(source_, &out, PINDIR_OUTPUT, 0);
  FindPin(sink_, &in, PINDIR_INPUT, 0);
  if (!out || !in) {
    hr = VFW_E_NOT_CONNECTED;
  } else if (intelligent) {
    // Connect may insert further filters between the two pins, while ConnectDirect joins just
    // these two and fails if they don't agree on a media type.
    hr = graphBuilder_->Connect(out, in);
  } else {
    hr = filterGraph_->ConnectDirect(out, in, nullptr);
  }
  if (SUCCEEDED(hr)) {
    // Registration is optional: if it fails, the graph still counts as built, and rotHeld_ stays
    // false so that TearDown doesn't revoke a cookie it never got.
    if (CComPtr<IUnknown> unknown = Query<IUnknown>(filterGraph_, IID_IUnknown)) {
      rotHeld_ = SUCCEEDED(RegisterGraphInRot(unknown, &rotCookie_));
    }
    built_ = true;
  }
  return hr;
}

void DemoGraph::SetHdmiFlag(ULONG connector) {
  hdmi_ = connector == kHdmiConnector;
  host_.ShowHdmiDiag(hdmi_);
}

// Needs source_ to be set. With readConnector false, as in pass-through, hdmi_ keeps the value
// from an earlier build.
HRESULT DemoGraph::SetUpCaptureBoard(bool readConnector) {
  CComPtr<ICaptureBoardSettings> board = Query<ICaptureBoardSettings>(source_, IID_ICaptureBoardSettings);
  if (!board) return E_NOINTERFACE;
  DemoSettings& settings = host_.Settings();
  tChipRegisterBlock registers{};
  board->GetChipRegisters(&registers);
  SetPllHigh(registers, settings.pllHi);
  board->SetChipRegisters(&registers);
  Sleep(100);
  if (readConnector) {
    ULONG connector = 0;
    board->GetVideoInMode(&connector);
    SetHdmiFlag(connector);
  }
  tCaptureBoardParms parms{};
  HRESULT hr = board->GetEncoderParams(&parms);
  if (FAILED(hr)) return hr;
  BYTE* bytes = reinterpret_cast<BYTE*>(&parms);
  // The two encoder records go in back to back from byte 1, and byte 0 keeps what the board
  // returned. This relies on tCaptureBoardParms having that packed layout: a change in record size
  // or padding would shift recordB.
  std::memcpy(bytes + 1, &settings.recordA, sizeof settings.recordA);
  std::memcpy(bytes + 1 + sizeof settings.recordA, &settings.recordB, sizeof settings.recordB);
  return board->SetEncoderParams(&parms);
}

// Returns nothing, so a sink without the settings interface doesn't stop the decode build; hdmi_
// then stays as it was.
void DemoGraph::SetUpRenderBoard() {
  CComPtr<IRenderBoardSettings> board = Query<IRenderBoardSettings>(sink_, IID_IRenderBoardSettings);
  if (!board) return;
  tChipRegisterBlock registers{};
  board->GetChipRegisters(&registers);
  SetPllHigh(registers, host_.Settings().pllHiDec);
  board->SetChipRegisters(&registers);
  ULONG connector = 0;
  board->GetVideoOutMode(&connector);
  SetHdmiFlag(connector);
  Sleep(100);
}

HRESULT DemoGraph::Build(int mode) {
  switch (mode) {
    case MODE_ENCODE_TO_FILE:
      return BuildEncodeToFileGraph();
    case MODE_DECODE:
      return BuildDecodeGraph();
    case MODE_PASS_THROUGH:
      return BuildPassThroughGraph();
    case MODE_ENCODE_TO_NET:
      return BuildEncodeToNetGraph();
    default:
      return E_FAIL;
  }
}

HRESULT DemoGraph::BuildEncodeToFileGraph() {
  HRESULT hr = CreateGraphManager();
  if (FAILED(hr)) return hr;
  if (FAILED(hr = CreateFilter(CLSID_StreamFileWriter, &sink_))) {
    Log("Couldn't get Dorvik Filter", hr);
    return hr;
  }
  if (FAILED(hr = sink_->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&fileSink_))))
    return hr;
  // The string needs a name of its own because SetFileName gets a pointer into it. Setting the
  // name before the board search means that a refused path ends the build before a board is
  // marked.
  const std::u16string path = Wide(host_.Settings().outputPathName);
  if (FAILED(hr = fileSink_->SetFileName(reinterpret_cast<LPCOLESTR>(path.c_str()), nullptr))) return hr;
  if (FAILED(hr = FindBoard(KSCATEGORY_CAPTURE, &source_))) {
    Log("Couldn't get eval board for render", hr);
    return hr;
  }
  if (FAILED(hr = SetUpCaptureBoard(true))) return hr;
  return AddAndConnect(u"File In", u"PI Out", false);
}

HRESULT DemoGraph::BuildEncodeToNetGraph() {
  HRESULT hr = CreateGraphManager();
  if (FAILED(hr)) return hr;
  if (FAILED(hr = FindBoard(KSCATEGORY_CAPTURE, &source_))) {
    Log("Couldn't get eval board for render", hr);
    return hr;
  }
  if (FAILED(hr = SetUpCaptureBoard(true))) return hr;
  if (FAILED(hr = CreateFilter(CLSID_NetStreamSender, &sink_))) {
    Log("Couldn't get Tarnex Filter", hr);
    return hr;
  }
  // The packet size is optional: a sender without this interface is still connected, with whatever
  // size it has.
  if (CComPtr<INetStreamSettings> net = Query<INetStreamSettings>(sink_, IID_INetStreamSettings)) {
    net->SetPacketSize(host_.Settings().packetSize);
  }
  return AddAndConnect(u"Capture In", u"Net Out", false);
}

HRESULT DemoGraph::BuildPassThroughGraph() {
  HRESULT hr = CreateGraphManager();
  if (FAILED(hr)) return hr;
  const DemoSettings& settings = host_.Settings();
  const bool standardDefinition = !IsHighDefinitionFormat(settings.format);
  bool reversed = settings.cardOrder;
  // Formats 2 to 5 always run capture first. The local flag is changed as well because the dialog
  // may apply the setting later; format 3 with cardOrder set thus takes the capture-first branch
  // in this very build.
  if (settings.format >= 2 && settings.format <= 5 && reversed) {
    reversed = false;
    host_.ChangeSettingsFromWorker([](DemoSettings& changed) { changed.cardOrder = false; });
  }
  if (!reversed) {
    if (FAILED(hr = FindBoard(KSCATEGORY_CAPTURE, &source_))) {
      Log("Couldn't get first board (capture)", hr);
      return hr;
    }
    // Dropping the mark lets the render search choose the board that was just taken for capture.
    // In high definition the mark stays, so rendering needs another board, as it does in the
    // reversed branch.
    if (standardDefinition) ClearBoardInUse();
    if (FAILED(hr = SetUpCaptureBoard(false))) return hr;
    if (FAILED(hr = FindBoard(KSCATEGORY_RENDER, &sink_))) {
      Log("Couldn't get second board (render)", hr);
      return hr;
    }
  } else {
    if (FAILED(hr = FindBoard(KSCATEGORY_RENDER, &sink_))) {
      Log("Couldn't get first board (render)", hr);
      return hr;
    }
    if (FAILED(hr = FindBoard(KSCATEGORY_CAPTURE, &source_))) {
      Log("Couldn't get second board (capture)", hr);
      return hr;
    }
    if (FAILED(hr = SetUpCaptureBoard(false))) return hr;
  }
  return AddAndConnect(u"Capture", u"Ext Render", false);
}

HRESULT DemoGraph::BuildDecodeGraph() {
  HRESULT hr = CreateGraphManager();
  if (FAILED(hr)) return hr;
  const DemoSettings& settings = host_.Settings();
  if (FAILED(hr = CreateFilter(CLSID_StreamFileSource, &source_))) {
    Log("Couldn't get Corrasin filter", hr);
    return hr;
  }
  // Found only to mark its board, so that the render search moves on to another one. With
  // cardOrder set this step is left out.
  CComPtr<IBaseFilter> skipped;
  if (!settings.cardOrder && FAILED(hr = FindBoard(KSCATEGORY_CAPTURE, &skipped))) {
    Log("Couldn't get eval board (decode)", hr);
    return hr;
  }
  // With one board, the capture search has marked it and this search fails; clearing the mark and
  // searching again then finds that same board.
  if (FAILED(FindBoard(KSCATEGORY_RENDER, &sink_))) {
    ClearBoardInUse();
    skipped.Release();
    if (FAILED(hr = FindBoard(KSCATEGORY_RENDER, &sink_))) {
      Log("Couldn't get render board", hr);
      return hr;
    }
  }
  skipped.Release();
  SetUpRenderBoard();

  CComPtr<IFileSourceFilter> file = Query<IFileSourceFilter>(source_, IID_IFileSourceFilter);
  if (!file) return E_NOINTERFACE;
  std::u16string path = Wide(settings.inputPathName);
  // Tracks the last name tried, since the dialog may not have applied the change to the settings
  // yet. On cancel the name box shows this one.
  QString fileName = settings.inputFileName;
  while (FAILED(file->Load(reinterpret_cast<LPCOLESTR>(path.c_str()), nullptr))) {
    QString chosenPath, chosenName;
    if (!host_.ChooseInputFile(chosenPath, chosenName)) {
      host_.SetFileNameBox(fileName);
      TearDown();
      return E_FAIL;
    }
    // The names are captured by value because the dialog may run the change after these locals are
    // gone.
    host_.ChangeSettingsFromWorker([chosenPath, chosenName](DemoSettings& changed) {
      changed.inputPathName = chosenPath;
      changed.inputFileName = chosenName;
    });
    fileName = chosenName;
    host_.SetFileNameBox(chosenName);
    path = Wide(chosenPath);
    host_.SaveSettingsFromWorker();
  }

  if (CComPtr<IStreamSourceControl> control =
          Query<IStreamSourceControl>(source_, IID_IStreamSourceControl)) {
    // These starting values stand if a query fails without writing; kind 0 then leaves the output
    // selection alone.
    int videoMode = -1;
    int kind = 0;
    control->GetVideoMode(&videoMode);
    control->GetFileKind(&kind);
    CComPtr<IRenderBoardSettings> render = Query<IRenderBoardSettings>(sink_, IID_IRenderBoardSettings);
    if (kind == 1 && render) {
      tRenderBoardParms decoder{};
      if (SUCCEEDED(render->GetDecoderParams(&decoder))) {
        decoder.decoder[0].outputSelect = 2;
        decoder.decoder[1].outputSelect = 1;
        render->SetDecoderParams(&decoder);
      }
    }
    // The file's video mode chooses Format; a mode of no picture kind leaves it as it is.
    const tPictureKind* picture = PictureKindOfMode(static_cast<unsigned>(videoMode));
    const int format = picture != nullptr ? picture->demoFormat : -1;
    // hdmi_ was set for this sink by SetUpRenderBoard, which must therefore run before this test.
    if (picture != nullptr && picture->rangeKind == eRangeKind::Frame720p && hdmi_ && render) {
      tRenderBoardParms decoder{};
      if (SUCCEEDED(render->GetDecoderParams(&decoder))) {
        decoder.decoder[0].control9 = 0x40;
        decoder.decoder[1].control9 = 0x50;
        render->SetDecoderParams(&decoder);
      }
    }
    if (format >= 0) {
      host_.ChangeSettingsFromWorker([format](DemoSettings& changed) { changed.format = format; });
    }
    host_.UpdateControlsFromWorker();
  }
  return AddAndConnect(u"File In", u"External Renderer", true);
}

HRESULT DemoGraph::Run() {
  if (!mediaControl_) return VFW_E_WRONG_STATE;
  return mediaControl_->Run();
}

// TearDown also calls this before any graph exists, so the helper is then handed null pointers.
HRESULT DemoGraph::StopAndRewind() {
  return ::StopAndRewind(mediaControl_, filterGraph_);
}

// Stops the graph while its control interface is still held, and revokes the registration before
// the graph is released. Clearing rotHeld_ keeps a second call, such as the destructor's, from
// revoking twice.
void DemoGraph::TearDown() {
  StopAndRewind();
  built_ = false;
  if (rotHeld_) {
    RevokeGraphFromRot(rotCookie_);
    rotHeld_ = false;
  }
  filterGraph_.Release();
  graphBuilder_.Release();
  mediaControl_.Release();
  source_.Release();
  sink_.Release();
  fileSink_.Release();
}
