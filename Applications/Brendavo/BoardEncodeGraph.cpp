/*
 * Builds a DirectShow graph that plays an uncompressed file through the codec board and writes the
 * encoded stream to disk. Build creates the filters, names the two files, programs the board and
 * then joins the pins; Run, StopAndRewind and TearDown work on the same holder_. The interfaces
 * that outlive Build are stored in the holder as soon as they are obtained, so a Build that
 * returns early leaves its partial graph there for the next Build, TearDown or the destructor to
 * release.
 */
#include "Applications/Brendavo/BoardEncodeGraph.h"

#include "Filters/Common/StreamFilterIds.h"
#include "Include/BoardRecords.h"
#include "Include/BoardSettings.h"
#include "Libraries/Zentrox/Zentrox.h"
#include "Platform/Com/ComApi.h"
#include "Platform/DirectShow/Uuids.h"
#include "Platform/Files/Clock.h"

namespace brendavo {

namespace {

const char* const kLogSource = "RAVOSOURCE";
constexpr WORD kPllHigh = 8;
constexpr DWORD kPllSettleMs = 100;

void Log(const char* text, HRESULT hr) {
  LogMessage(kLogSource, text, false, static_cast<DWORD>(hr));
}

// Clearing the pointer makes a second call do nothing. The holder depends on this, because its
// destructor runs ReleaseReferences again whatever was released before.
template <class T>
void ReleaseAndClear(T*& p) {
  if (p != nullptr) {
    p->Release();
    p = nullptr;
  }
}

// On success the caller owns one more reference through out and has to release it.
template <class T>
HRESULT Query(IUnknown* object, REFIID iid, T** out) {
  return object->QueryInterface(iid, reinterpret_cast<void**>(out));
}

}  // namespace

// fileSink is a second interface on the writer filter with a reference of its own, so it is
// released separately from writerFilter.
void EncodeGraphHolder::ReleaseReferences() {
  CGraphHolder::ReleaseReferences();
  ReleaseAndClear(fileSink);
  ReleaseAndClear(codecFilter);
  ReleaseAndClear(sourceFilter);
  ReleaseAndClear(writerFilter);
}

BoardEncodeGraph::~BoardEncodeGraph() {
  TearDown();
}

HRESULT BoardEncodeGraph::Build(const QString& sourcePath, const QString& destinationPath,
                                tZtcKelEncoderType2Parms record) {
  // The old graph has to go first: the calls below overwrite the holder's pointers, and references
  // still held there would leak.
  TearDownGraph(holder_);
  EncodeGraphHolder& g = holder_;
  HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph,
                                reinterpret_cast<void**>(&g.filterGraph));
  if (FAILED(hr)) return hr;
  if (FAILED(hr = Query(g.filterGraph, IID_IGraphBuilder, &g.graphBuilder))) return hr;
  if (FAILED(hr = Query(g.filterGraph, IID_IMediaControl, &g.mediaControl))) return hr;

  hr = CoCreateInstance(CLSID_StreamFileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                        reinterpret_cast<void**>(&g.writerFilter));
  if (FAILED(hr)) {
    Log("Couldn't get Dorvik Filter", hr);
    return hr;
  }
  hr = CoCreateInstance(CLSID_StreamFileSource, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                        reinterpret_cast<void**>(&g.sourceFilter));
  if (FAILED(hr)) {
    Log("Couldn't get Corrasin Filter", hr);
    return hr;
  }
  // load is needed only to name the file, so it stays local and is released at once; the sink
  // interface below is kept in the holder instead.
  IFileSourceFilter* load = nullptr;
  hr = Query(g.sourceFilter, IID_IFileSourceFilter, &load);
  if (SUCCEEDED(hr)) {
    hr = load->Load(sourcePath.toStdU16String().c_str(), nullptr);
    load->Release();
  }
  if (FAILED(hr)) {
    Log("Couldn't open Source File", hr);
    return hr;
  }
  hr = Query(g.writerFilter, IID_IFileSinkFilter, &g.fileSink);
  if (SUCCEEDED(hr)) hr = g.fileSink->SetFileName(destinationPath.toStdU16String().c_str(), nullptr);
  if (FAILED(hr)) {
    Log("Couldn't open Render File", hr);
    return hr;
  }
  // The codec filter is looked up by device category and not by a class id, so this is the step
  // that fails when no encoder is present.
  hr = FindFilterInCategory(KSCATEGORY_ENCODER, &g.codecFilter);
  if (FAILED(hr)) {
    Log("Couldn't get eval board for render", hr);
    return hr;
  }

  ICodecBoardSettings* settings = nullptr;
  if (FAILED(hr = Query(g.codecFilter, IID_ICodecBoardSettings, &settings))) return hr;
  // Only the two PLL high words change; the rest of the block goes back as it was read.
  tChipRegisterBlock registers{};
  settings->GetChipRegisters(&registers);
  registers.chip[0].pllHigh = kPllHigh;
  registers.chip[1].pllHigh = kPllHigh;
  settings->SetChipRegisters(&registers);
  // The new PLL values get 100 ms to settle before the encoder record is sent to the board.
  Sleep(kPllSettleMs);
  tCodecBoardParms parms{};
  // Read, change, write back: only the encoder member is replaced, and the other board parameters
  // return as they were read.
  hr = settings->GetCodecParams(&parms);
  if (SUCCEEDED(hr)) {
    parms.encoder = record;
    hr = settings->SetCodecParams(&parms);
  }
  // Released before hr is tested, so that the failure path gives up the reference too.
  settings->Release();
  if (FAILED(hr)) return hr;

  // ConnectDirect works only between filters of the same graph, so all three are added before any
  // pin is joined.
  if (FAILED(hr = g.graphBuilder->AddFilter(g.sourceFilter, u"File In"))) return hr;
  if (FAILED(hr = g.graphBuilder->AddFilter(g.writerFilter, u"File Out"))) return hr;
  if (FAILED(hr = g.graphBuilder->AddFilter(g.codecFilter, u"Codec"))) return hr;

  // The order is source out, codec out, codec in, writer in, hence the pairs 0 to 2 and 1 to 3
  // below. The search stops at the first pin not found, and the entries after it stay null, which
  // ReleaseAndClear accepts.
  IPin* pins[4] = {};
  const bool found = FindPin(g.sourceFilter, &pins[0], PINDIR_OUTPUT, 0) &&
                     FindPin(g.codecFilter, &pins[1], PINDIR_OUTPUT, 0) &&
                     FindPin(g.codecFilter, &pins[2], PINDIR_INPUT, 0) &&
                     FindPin(g.writerFilter, &pins[3], PINDIR_INPUT, 0);
  // ConnectDirect puts no other filter in between, so the file's samples reach the codec
  // unconverted or the build fails.
  hr = found ? g.graphBuilder->ConnectDirect(pins[0], pins[2], nullptr) : E_FAIL;
  if (SUCCEEDED(hr)) hr = g.graphBuilder->ConnectDirect(pins[1], pins[3], nullptr);
  for (IPin*& pin : pins) ReleaseAndClear(pin);
  if (FAILED(hr)) return hr;

  // Failing to register does not fail the build; the flag records whether the cookie is valid.
  if (SUCCEEDED(RegisterGraphInRot(g.filterGraph, &g.rotCookie))) g.rotRegistered = true;
  g.built = true;
  return S_OK;
}

void BoardEncodeGraph::Run() {
  if (holder_.mediaControl) holder_.mediaControl->Run();
}

// The leading :: selects the shared helper; the plain name would find this method, which takes no
// argument.
void BoardEncodeGraph::StopAndRewind() {
  ::StopAndRewind(holder_);
}

void BoardEncodeGraph::TearDown() {
  TearDownGraph(holder_);
}

std::unique_ptr<EncodeGraph> MakeBoardEncodeGraph() {
  return std::make_unique<BoardEncodeGraph>();
}

}  // namespace brendavo
