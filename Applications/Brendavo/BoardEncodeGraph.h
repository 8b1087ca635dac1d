#pragma once
// The encode pass through the board: stream file source ("File In") -> codec filter ("Codec") -> stream
// file writer ("File Out"), registered in the Running Object Table while it exists.

#include <memory>

#include "Applications/Brendavo/EncodeGraph.h"
#include "Platform/Com/ComPtr.h"
#include "Platform/DirectShow/ControlInterfaces.h"
#include "Platform/DirectShow/FileInterfaces.h"
#include "Platform/DirectShow/FilterInterfaces.h"

namespace brendavo {

class BoardEncodeGraph final : public EncodeGraph {
 public:
  BoardEncodeGraph() = default;
  ~BoardEncodeGraph() override;

  HRESULT Build(const QString& sourcePath, const QString& destinationPath,
                tZtcKelEncoderType2Parms record) override;
  void Run() override;
  void StopAndRewind() override;
  void TearDown() override;

  bool Registered() const { return m_bRegistered; }

 private:
  CComPtr<IFilterGraph> m_pGraph;
  CComPtr<IGraphBuilder> m_pBuilder;
  CComPtr<IMediaControl> m_pControl;
  CComPtr<IBaseFilter> m_pSource;
  CComPtr<IBaseFilter> m_pWriter;
  CComPtr<IBaseFilter> m_pCodec;
  CComPtr<IFileSinkFilter> m_pSink;
  DWORD m_dwRotCookie = 0;
  BYTE m_bRegistered = 0;
};

std::unique_ptr<EncodeGraph> MakeBoardEncodeGraph();

// The first filter of a device category; for the encoder category the one that offers the codec board
// settings. E_FAIL when there is none.
HRESULT FindFilterInCategory(REFCLSID category, IBaseFilter** filter);
// The index-th pin (from 0) of a direction.
HRESULT FindPin(IBaseFilter* filter, PIN_DIRECTION direction, int index, IPin** pin);
HRESULT RegisterGraphInRot(IUnknown* graph, DWORD* cookie);

}  // namespace brendavo
