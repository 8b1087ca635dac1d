/*
 * Builds and controls the DirectShow graph behind the player. BuildGraph creates a source and the
 * filters of the chosen target, connects them and keeps the source, because statistics and rate
 * changes go to it later. Playback, event and video window calls each ask the graph for the
 * interface they need and return a failure or a neutral code when there is none. Board settings
 * are read, changed at a few bytes and written back, so the remaining settings keep the board's
 * values. Statistics are differences from the last reading, which RunGraph sets afresh.
 */
#include "Applications/Player/PlayerGraph.h"

#include <cstring>

#include "Filters/Common/StreamFilterIds.h"
#include "Filters/Common/StreamFilterInterfaces.h"
#include "Platform/Com/ComApi.h"
#include "Platform/Com/ComPtr.h"
#include "Platform/DirectShow/Uuids.h"
#include "Platform/Ui/FileDialog.h"
#include "Platform/Ui/MessageBox.h"

namespace {

template <typename T>
void ReleaseAndClear(T*& reference) {
  // Clearing the pointer lets this run twice without a second Release, and leaves it empty for the
  // next build to fill.
  if (reference) reference->Release();
  reference = nullptr;
}

// Byte offsets of the two encoder records in a capture block and of the fields set in each.
constexpr size_t kEncoderRecordOffsets[2] = {1, 241};
// The field offsets count from the start of a record: the rate word lies at 1 + 8 = 9 in the first
// record and at 241 + 8 = 249 in the second.
constexpr size_t kVideoModeByte = 0;
constexpr size_t kRateWord = 8;
constexpr size_t kClockByte = 13;

// Written byte by byte, because the records start at odd offsets and the word is not aligned:
// 0x01020304 is stored as 04 03 02 01.
void PutLittleEndian32(BYTE* at, DWORD value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(value >> (8 * i));
}

std::u16string Wide(const QString& text) {
  return text.toStdU16String();
}

}  // namespace

// Writes the same word to both records: the rate in the low 24 bits and 1 in the top byte. A rate
// of 500000 is 0x07A120, the word 0x0107A120, stored as 20 A1 07 01. Higher bits of the rate are
// dropped. The rest of the block is untouched, so the caller should have read it from the board
// first.
void SetEncoderRate(tCaptureBoardParms& parms, ULONG bytes) {
  auto* block = reinterpret_cast<BYTE*>(&parms);
  for (size_t record : kEncoderRecordOffsets) {
    PutLittleEndian32(block + record + kRateWord, (bytes & 0xFFFFFF) | 0x01000000);
  }
}

CPlayerGraph::~CPlayerGraph() {
  ::TearDownGraph(*this);
  ReleaseReferences();
}

// These three members are raw pointers that own a reference each, so they must be released here in
// addition to those of the base class.
void CPlayerGraph::ReleaseReferences() {
  CGraphHolder::ReleaseReferences();
  ReleaseAndClear(readerStatistics);
  ReleaseAndClear(source);
  ReleaseAndClear(fileSink);
}

// On success the caller owns the reference placed in filter.
HRESULT CPlayerGraph::CreateFilter(REFCLSID clsid, IBaseFilter** filter) {
  return CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IBaseFilter, reinterpret_cast<void**>(filter));
}

// Expects source to be set. A capture filter without the settings interface is accepted and runs
// with its own settings.
HRESULT CPlayerGraph::ProgramCapture(const tGraphRequest& request) {
  CComPtr<ICaptureBoardSettings> settings;
  if (FAILED(source->QueryInterface(IID_ICaptureBoardSettings, reinterpret_cast<void**>(&settings))) ||
      !settings) {
    return S_OK;
  }
  // The connector goes to the board even when the block cannot be read; the block is written even when the
  // connector is refused. The first refusal is the build's result.
  tCaptureBoardParms parms{};
  const bool haveBlock = SUCCEEDED(settings->GetEncoderParams(&parms));
  ULONG connector = request.inputConnector;
  const HRESULT connectorResult = settings->SetVideoInMode(&connector);
  HRESULT blockResult = S_OK;
  if (haveBlock) {
    auto* block = reinterpret_cast<BYTE*>(&parms);
    for (size_t record : kEncoderRecordOffsets) {
      block[record + kVideoModeByte] = request.videoFormat;
      BYTE& clock = block[record + kClockByte];
      // Only bit 0 carries the clock polarity; the other seven bits stay: 0xA4 becomes 0xA5 for a
      // positive clock and remains 0xA4 otherwise.
      clock = static_cast<BYTE>((clock & ~1u) | (request.vClockPositive ? 1u : 0u));
    }
    SetEncoderRate(parms, request.rate);
    blockResult = settings->SetEncoderParams(&parms);
  }
  return FAILED(connectorResult) ? connectorResult : blockResult;
}

// Leaves the filter in the source member, also when a later step fails. fileKind is written only
// for a file whose source reports it, so the caller must set a default.
HRESULT CPlayerGraph::BuildSource(const tGraphRequest& request, int& fileKind) {
  switch (request.sourceKind) {
    case kSourceFile: {
      HRESULT hr = CreateFilter(CLSID_StreamFileSource, &source);
      if (FAILED(hr)) return hr;
      CComPtr<IFileSourceFilter> file;
      hr = source->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file));
      if (FAILED(hr)) return hr;
      const std::u16string path = Wide(request.sourceName);
      hr = file->Load(path.c_str(), nullptr);
      if (FAILED(hr)) return hr;
      CComPtr<IStreamSourceControl> control;
      if (SUCCEEDED(source->QueryInterface(IID_IStreamSourceControl, reinterpret_cast<void**>(&control))) &&
          control) {
        control->GetFileKind(&fileKind);
      }
      return S_OK;
    }
    case kSourceLive: {
      const HRESULT hr = FindFilterInCategory(KSCATEGORY_CAPTURE, &source);
      if (FAILED(hr)) return hr;
      return ProgramCapture(request);
    }
    case kSourceNetwork: {
      HRESULT hr = CreateFilter(CLSID_NetStreamSource, &source);
      if (FAILED(hr)) return hr;
      CComPtr<INetReceiveSettings> settings;
      hr = source->QueryInterface(IID_INetReceiveSettings, reinterpret_cast<void**>(&settings));
      if (FAILED(hr)) return hr;
      // Set before Load, which hands over the address, so that the size is in place when the
      // source is opened.
      settings->SetPacketSize(request.packetSize);
      CComPtr<IFileSourceFilter> file;
      hr = source->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file));
      if (FAILED(hr)) return hr;
      const std::u16string address = Wide(request.sourceName);
      return file->Load(address.c_str(), nullptr);
    }
    default:
      return E_INVALIDARG;
  }
}

// Cancelling shows the message and opens the dialog again, so the function goes on only with a
// path. The sink interface is kept in fileSink beyond this call.
HRESULT CPlayerGraph::ChooseOutputFile(IBaseFilter* writer) {
  QString path;
  for (;;) {
    CFileDialog dialog(FALSE, "bin", QString(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "Bin Files (*.bin)|*.bin||");
    if (dialog.DoModal() == IDOK && !dialog.GetPathName().isEmpty()) {
      path = dialog.GetPathName();
      break;
    }
    AfxMessageBox("You must select a file to save the stream to before you can proceed.");
  }
  const HRESULT hr = writer->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&fileSink));
  if (FAILED(hr)) return hr;
  const std::u16string wide = Wide(path);
  fileSink->SetFileName(wide.c_str(), nullptr);
  return S_OK;
}

// Replaces any earlier graph. The steps run in a lambda so that each can return its failure early
// while built is still set in one place. The local filter pointers may go at the end, because the
// graph holds its own references to the filters added to it.
HRESULT CPlayerGraph::BuildGraph(const tGraphRequest* request) {
  ::TearDownGraph(*this);
  CComPtr<IBaseFilter> decoder;
  CComPtr<IBaseFilter> converter;
  CComPtr<IBaseFilter> renderer;
  const HRESULT hr = [&]() -> HRESULT {
    HRESULT result = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_ALL, IID_IFilterGraph,
                                      reinterpret_cast<void**>(&filterGraph));
    if (FAILED(result)) return result;
    result = filterGraph->QueryInterface(IID_IGraphBuilder, reinterpret_cast<void**>(&graphBuilder));
    if (FAILED(result)) return result;
    result = filterGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&mediaControl));
    if (FAILED(result)) return result;

    // The default for live and network sources, which do not report a kind.
    int fileKind = kFileKindStream;
    result = BuildSource(*request, fileKind);
    if (FAILED(result)) return result;

    switch (request->renderTarget) {
      case kTargetScreen: {
        result = CreateFilter(CLSID_FormatConversionFilter, &converter);
        if (FAILED(result)) return result;
        // The board's decoder is looked for only when software is not preferred; if none is found,
        // the software decoder takes its place. The search therefore cannot fail the build.
        if (request->preferSoftwareDecoder || FAILED(FindFilterInCategory(KSCATEGORY_ENCODER, &decoder))) {
          // Empties the smart pointer before its address is passed out again.
          decoder.Release();
          CreateFilter(CLSID_SoftwareJ2kDecoder, &decoder);  // a missing decoder fails the connection
          result = CreateFilter(CLSID_VideoMixingRenderer9, &renderer);
          if (FAILED(result)) return result;
        } else {
          result = CreateFilter(CLSID_VideoMixingRenderer, &renderer);
          if (FAILED(result)) return result;
          if (fileKind == kFileKindMxf) {
            CComPtr<ICodecBoardSettings> codec;
            // An optional adjustment: if the decoder lacks the interface or refuses the read, the
            // build goes on with its present settings.
            if (SUCCEEDED(
                    decoder->QueryInterface(IID_ICodecBoardSettings, reinterpret_cast<void**>(&codec))) &&
                codec) {
              tCodecBoardParms parms{};
              if (SUCCEEDED(codec->GetCodecParams(&parms))) {
                reinterpret_cast<BYTE*>(&parms)[245] = 1;
                codec->SetCodecParams(&parms);
              }
            }
          }
        }
        break;
      }
      case kTargetBoard: {
        result = FindFilterInCategory(KSCATEGORY_RENDER, &renderer);
        if (FAILED(result)) return result;
        if (fileKind == kFileKindMxf) {
          CComPtr<IRenderBoardSettings> board;
          // Here the settings are required, unlike for the decoder above: any refusal ends the
          // build.
          result = renderer->QueryInterface(IID_IRenderBoardSettings, reinterpret_cast<void**>(&board));
          if (FAILED(result)) return result;
          tRenderBoardParms parms{};
          result = board->GetDecoderParams(&parms);
          if (FAILED(result)) return result;
          reinterpret_cast<BYTE*>(&parms)[4] = 2;
          reinterpret_cast<BYTE*>(&parms)[16] = 1;
          result = board->SetDecoderParams(&parms);
          if (FAILED(result)) return result;
        }
        break;
      }
      case kTargetStreamFile:
        result = CreateFilter(CLSID_StreamFileWriter, &renderer);
        if (FAILED(result)) return result;
        result = ChooseOutputFile(renderer);
        if (FAILED(result)) return result;
        break;
      default:
        return E_INVALIDARG;
    }

    const struct {
      IBaseFilter* filter;
      const char16_t* name;
    } additions[] = {
        {source, u"Capture"}, {decoder, u"Decoder"}, {converter, u"Maltrov"}, {renderer, u"Null"}};
    for (const auto& addition : additions) {
      // Decoder and converter exist only for the screen target; the other targets leave both null.
      if (!addition.filter) continue;
      result = filterGraph->AddFilter(addition.filter, addition.name);
      if (FAILED(result)) return result;
    }

    // The results of the searches are not looked at here; the pins a target needs are tested for
    // null before they are connected.
    CComPtr<IPin> sourceOut, rendererIn, decoderIn, decoderOut, converterIn, converterOut;
    FindPin(source, &sourceOut, PINDIR_OUTPUT, 0);
    FindPin(renderer, &rendererIn, PINDIR_INPUT, 0);
    FindPin(decoder, &decoderIn, PINDIR_INPUT, 0);
    FindPin(decoder, &decoderOut, PINDIR_OUTPUT, 0);
    FindPin(converter, &converterIn, PINDIR_INPUT, 0);
    FindPin(converter, &converterOut, PINDIR_OUTPUT, 0);
    if (request->renderTarget == kTargetScreen) {
      if (!sourceOut || !decoderIn || !decoderOut || !converterIn || !converterOut) return E_POINTER;
      result = graphBuilder->Connect(sourceOut, decoderIn);
      if (FAILED(result)) return result;
      result = graphBuilder->Connect(decoderOut, converterIn);
      if (FAILED(result)) return result;
      // Render completes the chain from the converter on and tries filters already in the graph
      // first, so the renderer added above can be used. That is why its pin is not required on
      // this path.
      result = graphBuilder->Render(converterOut);
    } else {
      if (!sourceOut || !rendererIn) return E_POINTER;
      result = graphBuilder->Connect(sourceOut, rendererIn);
    }
    if (FAILED(result)) return result;

    CComPtr<IServiceProvider> services;
    if (SUCCEEDED(source->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&services))) &&
        services) {
      // The interface is kept for the status line of sources that offer it. A source without a
      // service provider leaves readerStatistics null and result as the connection set it.
      result = services->QueryService(IID_IWMDRMReader, IID_IWMReaderAdvanced2,
                                      reinterpret_cast<void**>(&readerStatistics));
    }
    if (SUCCEEDED(result)) {
      CComPtr<IUnknown> unknown;
      filterGraph->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown));
      // Entering the graph in the running object table is a convenience for other programs: a
      // failure does not fail the build, and the flag tells whether rotCookie is valid.
      if (SUCCEEDED(RegisterGraphInRot(unknown, &rotCookie))) rotRegistered = true;
    }
    return result;
  }();
  built = SUCCEEDED(hr);
  return hr;
}

// Gives 0 for stopped, 1 for paused and 2 for running, and -1 when there is no media control or
// the query fails. A state change in progress is waited for up to 100 ms.
int CPlayerGraph::GetState() {
  if (!mediaControl) return -1;
  OAFilterState state = 0;
  if (FAILED(mediaControl->GetState(100, &state))) return -1;
  return static_cast<int>(state);
}

// When no event arrives in time the result is a failure, so callers test for S_OK. The parameters
// of a delivered event must go back through FreeEventParams.
HRESULT CPlayerGraph::GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG timeoutMs) {
  if (!filterGraph) return E_FAIL;
  CComPtr<IMediaEvent> events;
  if (FAILED(filterGraph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events))) || !events) {
    return E_FAIL;
  }
  return events->GetEvent(code, param1, param2, timeoutMs);
}

HRESULT CPlayerGraph::FreeEventParams(LONG code, LONG_PTR param1, LONG_PTR param2) {
  if (!filterGraph) return E_FAIL;
  CComPtr<IMediaEvent> events;
  if (FAILED(filterGraph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events))) || !events) {
    return E_FAIL;
  }
  return events->FreeEventParams(code, param1, param2);
}

// Returns false when the source keeps no counts; frames and bytes are then left as they were.
bool CPlayerGraph::ReadSourceCounts(DWORD& frames, DWORD& bytes) {
  if (!source) return false;
  CComPtr<IStreamStatistics> statistics;
  if (FAILED(source->QueryInterface(IID_IStreamStatistics, reinterpret_cast<void**>(&statistics))) ||
      !statistics) {
    return false;
  }
  statistics->GetFrameCount(&frames);
  statistics->GetByteCount(&bytes);
  return true;
}

HRESULT CPlayerGraph::RunGraph() {
  // The source counts from its creation on; a new run (after Stop, or the first one) reports from here.
  DWORD frames = 0, bytes = 0;
  // Read before the graph starts, so frames delivered during the start already count towards the
  // first report.
  const bool counted = ReadSourceCounts(frames, bytes);
  const HRESULT hr = ::RunGraph(*this);
  if (counted) {
    lastFrames = frames;
    lastBytes = bytes;
  }
  return hr;
}

HRESULT CPlayerGraph::GetStatistics(int* frames, float* megabits) {
  DWORD frameCount = 0;
  DWORD byteCount = 0;
  if (!ReadSourceCounts(frameCount, byteCount)) return E_FAIL;
  *frames = static_cast<int>(frameCount - lastFrames);
  *megabits = static_cast<float>(byteCount - lastBytes) * 8.0f / 1048576.0f;
  lastFrames = frameCount;
  lastBytes = byteCount;
  return S_OK;
}

HRESULT CPlayerGraph::SetRate(ULONG bytes) {
  // S_FALSE is a success code: without a graph or a capture board there is nothing to set, and the
  // caller shows no error.
  if (!IsBuilt() || !source) return S_FALSE;
  CComPtr<ICaptureBoardSettings> settings;
  if (FAILED(source->QueryInterface(IID_ICaptureBoardSettings, reinterpret_cast<void**>(&settings))) ||
      !settings) {
    return S_FALSE;
  }
  tCaptureBoardParms parms{};
  // The block is read afresh, so only the rate changes in a running capture and settings made
  // elsewhere are kept.
  HRESULT hr = settings->GetEncoderParams(&parms);
  if (FAILED(hr)) return hr;
  SetEncoderRate(parms, bytes);
  return settings->SetEncoderParams(&parms);
}

// On success the caller owns a reference and must release it.
HRESULT CPlayerGraph::GetVideoWindow(IVideoWindow** window) {
  if (!window || !filterGraph) return E_POINTER;
  if (FAILED(filterGraph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(window))) || !*window) {
    return E_NOTIMPL;
  }
  return S_OK;
}

HRESULT CPlayerGraph::SetVideoPosition(const tVideoRect& rect) {
  CComPtr<IVideoWindow> window;
  if (!filterGraph ||
      FAILED(filterGraph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&window))) || !window) {
    return E_NOTIMPL;
  }
  window->SetWindowForeground(OATRUE);
  // Right and bottom are exclusive edges, while the window takes a width and a height: 14 to 619
  // becomes 605.
  return window->SetWindowPosition(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

HRESULT CPlayerGraph::SetVideoOwner(HWND owner) {
  CComPtr<IVideoWindow> window;
  if (!filterGraph ||
      FAILED(filterGraph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&window))) || !window) {
    return E_NOTIMPL;
  }
  window->put_WindowStyle(static_cast<LONG>(0x46000000));
  // The drain passes mouse and keyboard messages of the video window to the owner, so a double
  // click on the picture can reach the dialog.
  window->put_MessageDrain(reinterpret_cast<OAHWND>(owner));
  return window->put_Owner(reinterpret_cast<OAHWND>(owner));
}

HRESULT CPlayerGraph::ToggleFullScreen() {
  if (!filterGraph) return S_FALSE;
  CComPtr<IVideoWindow> window;
  if (FAILED(filterGraph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&window))) || !window) {
    return E_NOTIMPL;
  }
  // The starting value counts as windowed if the query fails, so the toggle then switches to full
  // screen.
  LONG mode = OAFALSE;
  window->get_FullScreenMode(&mode);
  const HRESULT hr = window->put_FullScreenMode(mode == OATRUE ? OAFALSE : OATRUE);
  window->SetWindowForeground(OATRUE);
  return hr;
}

// On failure neither output is meaningful. The result of the aspect ratio query is not returned,
// so callers must check aspect for zero before dividing by it.
HRESULT CPlayerGraph::GetVideoSize(tVideoSize* size, tVideoSize* aspect) {
  CComPtr<IBasicVideo2> video;
  if (!filterGraph ||
      FAILED(filterGraph->QueryInterface(IID_IBasicVideo2, reinterpret_cast<void**>(&video))) || !video) {
    return E_NOTIMPL;
  }
  const HRESULT hr = video->GetVideoSize(&size->width, &size->height);
  if (SUCCEEDED(hr)) video->GetPreferredAspectRatio(&aspect->width, &aspect->height);
  return hr;
}
