#pragma once
// The encode pass through the board: stream file source ("File In") -> codec filter ("Codec") -> stream
// file writer ("File Out"), registered in the Running Object Table while it exists.

#include <memory>

#include "Applications/Brendavo/EncodeGraph.h"
#include "Applications/Common/GraphHelpers.h"
#include "Platform/DirectShow/FileInterfaces.h"

namespace brendavo {

// The graph state of the encode passes: the graph's own interfaces, the three filters and the writer's
// file sink. The graph has no video window.
class EncodeGraphHolder final : public CGraphHolder {
 public:
  ~EncodeGraphHolder() override { EncodeGraphHolder::ReleaseReferences(); }
  HRESULT SetVideoOwner(HWND) override { return S_OK; }
  void ReleaseReferences() override;

  IBaseFilter* sourceFilter = nullptr;
  IBaseFilter* writerFilter = nullptr;
  IBaseFilter* codecFilter = nullptr;
  IFileSinkFilter* fileSink = nullptr;
};

class BoardEncodeGraph final : public EncodeGraph {
 public:
  BoardEncodeGraph() = default;
  ~BoardEncodeGraph() override;

  HRESULT Build(const QString& sourcePath, const QString& destinationPath,
                tZtcKelEncoderType2Parms record) override;
  void Run() override;
  void StopAndRewind() override;
  void TearDown() override;

  const EncodeGraphHolder& Holder() const { return holder_; }

 private:
  EncodeGraphHolder holder_;
};

std::unique_ptr<EncodeGraph> MakeBoardEncodeGraph();

}  // namespace brendavo
