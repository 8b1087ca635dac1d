#include "Applications/Brendavo/BoardEncodeGraph.h"

#include <cstdio>
#include <string>

#include "Filters/Common/StreamFilterIds.h"
#include "Include/BoardRecords.h"
#include "Include/BoardSettings.h"
#include "Libraries/Zentrox/Zentrox.h"
#include "Platform/Com/ComApi.h"
#include "Platform/DirectShow/MonikerInterfaces.h"
#include "Platform/DirectShow/Uuids.h"
#include "Platform/Files/Clock.h"

namespace brendavo {

namespace {

// The device category the board publishes its codec filter in.
constexpr GUID KSCATEGORY_ENCODER = {
    0x19689BF6, 0xC384, 0x48FD, {0xAD, 0x51, 0x90, 0xE5, 0x8C, 0x79, 0xF7, 0x0B}};

const char* const kLogSource = "RAVOSOURCE";
constexpr WORD kPllHigh = 8;
constexpr DWORD kPllSettleMs = 100;

void Log(const char* text, HRESULT hr) {
  LogMessage(kLogSource, text, false, static_cast<DWORD>(hr));
}

template <class T>
HRESULT Query(IUnknown* object, REFIID iid, CComPtr<T>& out) {
  out.Release();
  return object->QueryInterface(iid, reinterpret_cast<void**>(&out));
}

}  // namespace

HRESULT FindFilterInCategory(REFCLSID category, IBaseFilter** filter) {
  *filter = nullptr;
  CComPtr<ICreateDevEnum> devices;
  HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                reinterpret_cast<void**>(&devices));
  if (FAILED(hr)) return hr;
  CComPtr<IEnumMoniker> monikers;
  if (devices->CreateClassEnumerator(category, &monikers, 0) != S_OK || !monikers) return E_FAIL;
  for (;;) {
    CComPtr<IMoniker> moniker;
    ULONG fetched = 0;
    if (monikers->Next(1, &moniker, &fetched) != S_OK || fetched == 0) return E_FAIL;
    CComPtr<IBaseFilter> found;
    if (FAILED(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&found))))
      continue;
    if (IsEqualGUID(category, KSCATEGORY_ENCODER)) {
      CComPtr<IUnknown> settings;
      if (FAILED(Query(found, IID_ICodecBoardSettings, settings))) continue;
    }
    *filter = found.Detach();
    return S_OK;
  }
}

HRESULT FindPin(IBaseFilter* filter, PIN_DIRECTION direction, int index, IPin** pin) {
  *pin = nullptr;
  CComPtr<IEnumPins> pins;
  HRESULT hr = filter->EnumPins(&pins);
  if (FAILED(hr)) return hr;
  for (;;) {
    CComPtr<IPin> candidate;
    ULONG fetched = 0;
    if (pins->Next(1, &candidate, &fetched) != S_OK || fetched == 0) return E_FAIL;
    PIN_DIRECTION its;
    if (FAILED(candidate->QueryDirection(&its)) || its != direction) continue;
    if (index-- == 0) {
      *pin = candidate.Detach();
      return S_OK;
    }
  }
}

HRESULT RegisterGraphInRot(IUnknown* graph, DWORD* cookie) {
  CComPtr<IRunningObjectTable> table;
  HRESULT hr = GetRunningObjectTable(0, &table);
  if (FAILED(hr)) return hr;
  char name[128];
  std::snprintf(name, sizeof name, "FilterGraph %p pid %08x", static_cast<void*>(graph), 0u);
  const std::u16string wide(name, name + std::char_traits<char>::length(name));
  CComPtr<IMoniker> moniker;
  hr = CreateItemMoniker(u"!", wide.c_str(), &moniker);
  if (FAILED(hr)) return hr;
  return table->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE, graph, moniker, cookie);
}

BoardEncodeGraph::~BoardEncodeGraph() {
  TearDown();
}

HRESULT BoardEncodeGraph::Build(const QString& sourcePath, const QString& destinationPath,
                                tZtcKelEncoderType2Parms record) {
  TearDown();
  HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph,
                                reinterpret_cast<void**>(&m_pGraph));
  if (FAILED(hr)) return hr;
  if (FAILED(hr = Query(m_pGraph, IID_IGraphBuilder, m_pBuilder))) return hr;
  if (FAILED(hr = Query(m_pGraph, IID_IMediaControl, m_pControl))) return hr;

  hr = CoCreateInstance(CLSID_StreamFileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                        reinterpret_cast<void**>(&m_pWriter));
  if (FAILED(hr)) {
    Log("Couldn't get Dorvik Filter", hr);
    return hr;
  }
  hr = CoCreateInstance(CLSID_StreamFileSource, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                        reinterpret_cast<void**>(&m_pSource));
  if (FAILED(hr)) {
    Log("Couldn't get Corrasin Filter", hr);
    return hr;
  }
  CComPtr<IFileSourceFilter> load;
  hr = Query(m_pSource, IID_IFileSourceFilter, load);
  if (SUCCEEDED(hr)) hr = load->Load(sourcePath.toStdU16String().c_str(), nullptr);
  if (FAILED(hr)) {
    Log("Couldn't open Source File", hr);
    return hr;
  }
  hr = Query(m_pWriter, IID_IFileSinkFilter, m_pSink);
  if (SUCCEEDED(hr)) hr = m_pSink->SetFileName(destinationPath.toStdU16String().c_str(), nullptr);
  if (FAILED(hr)) {
    Log("Couldn't open Render File", hr);
    return hr;
  }
  hr = FindFilterInCategory(KSCATEGORY_ENCODER, &m_pCodec);
  if (FAILED(hr)) {
    Log("Couldn't get eval board for render", hr);
    return hr;
  }

  CComPtr<ICodecBoardSettings> settings;
  if (FAILED(hr = Query(m_pCodec, IID_ICodecBoardSettings, settings))) return hr;
  tChipRegisterBlock registers{};
  settings->GetChipRegisters(&registers);
  registers.chip[0].pllHigh = kPllHigh;
  registers.chip[1].pllHigh = kPllHigh;
  settings->SetChipRegisters(&registers);
  Sleep(kPllSettleMs);
  tCodecBoardParms parms{};
  if (FAILED(hr = settings->GetCodecParams(&parms))) return hr;
  parms.encoder = record;
  if (FAILED(hr = settings->SetCodecParams(&parms))) return hr;

  if (FAILED(hr = m_pBuilder->AddFilter(m_pSource, u"File In"))) return hr;
  if (FAILED(hr = m_pBuilder->AddFilter(m_pWriter, u"File Out"))) return hr;
  if (FAILED(hr = m_pBuilder->AddFilter(m_pCodec, u"Codec"))) return hr;

  CComPtr<IPin> sourceOut, codecOut, codecIn, writerIn;
  if (FAILED(hr = FindPin(m_pSource, PINDIR_OUTPUT, 0, &sourceOut))) return hr;
  if (FAILED(hr = FindPin(m_pCodec, PINDIR_OUTPUT, 0, &codecOut))) return hr;
  if (FAILED(hr = FindPin(m_pCodec, PINDIR_INPUT, 0, &codecIn))) return hr;
  if (FAILED(hr = FindPin(m_pWriter, PINDIR_INPUT, 0, &writerIn))) return hr;
  if (FAILED(hr = m_pBuilder->ConnectDirect(sourceOut, codecIn, nullptr))) return hr;
  if (FAILED(hr = m_pBuilder->ConnectDirect(codecOut, writerIn, nullptr))) return hr;

  if (SUCCEEDED(RegisterGraphInRot(m_pGraph, &m_dwRotCookie))) m_bRegistered = 1;
  return S_OK;
}

void BoardEncodeGraph::Run() {
  if (m_pControl) m_pControl->Run();
}

void BoardEncodeGraph::StopAndRewind() {
  if (m_pControl) m_pControl->Stop();
}

void BoardEncodeGraph::TearDown() {
  StopAndRewind();
  if (m_bRegistered) {
    m_bRegistered = 0;
    CComPtr<IRunningObjectTable> table;
    if (SUCCEEDED(GetRunningObjectTable(0, &table))) table->Revoke(m_dwRotCookie);
    m_dwRotCookie = 0;
  }
  m_pSink.Release();
  m_pCodec.Release();
  m_pSource.Release();
  m_pWriter.Release();
  m_pControl.Release();
  m_pBuilder.Release();
  m_pGraph.Release();
}

std::unique_ptr<EncodeGraph> MakeBoardEncodeGraph() {
  return std::make_unique<BoardEncodeGraph>();
}

}  // namespace brendavo
