#pragma once
// The one filter graph of the demonstration: its objects, the board search that skips the board in use,
// the four builders (encode to a file, decode, pass-through, encode to the network), and the teardown.
// The builders run on the graph worker thread; what they change in the dialog goes through DemoGraphHost.

#include <QString>
#include <atomic>
#include <functional>

#include "Applications/Hallovar/DemoSettings.h"
#include "Platform/Com/ComPtr.h"
#include "Platform/DirectShow/DirectShow.h"

// What a build needs from the dialog.
class DemoGraphHost {
 public:
  virtual ~DemoGraphHost() = default;
  virtual DemoSettings& Settings() = 0;
  virtual void ShowHdmiDiag(bool show) = 0;
  virtual void SetFileNameBox(const QString& name) = 0;
  virtual void UpdateControlsFromWorker() = 0;
  virtual void SaveSettingsFromWorker() = 0;
  // A change of the settings made by a build (the card order, the format, the input names). The dialog
  // applies it on its own thread, in order with the worker's other updates, since that thread reads the
  // settings meanwhile; the build itself goes on with the values it chose.
  virtual void ChangeSettingsFromWorker(const std::function<void(DemoSettings&)>& change) {
    change(Settings());
  }
  // The open-file dialog of the decode build: false on cancel, else the chosen path and file name.
  virtual bool ChooseInputFile(QString& path, QString& fileName) = 0;
};

class DemoGraph {
 public:
  explicit DemoGraph(DemoGraphHost& host) : host_(host) {}
  ~DemoGraph() { TearDown(); }
  DemoGraph(const DemoGraph&) = delete;
  DemoGraph& operator=(const DemoGraph&) = delete;

  // The builder of the mode; E_FAIL for a mode without a graph.
  HRESULT Build(int mode);
  HRESULT BuildEncodeToFileGraph();
  HRESULT BuildDecodeGraph();
  HRESULT BuildPassThroughGraph();
  HRESULT BuildEncodeToNetGraph();

  // The first board filter of the category that answers the category's board interface and is not on the
  // board in use; marks its board as in use.
  HRESULT FindBoard(REFGUID category, IBaseFilter** filter);
  void ClearBoardInUse() { boardInUse_[0] = boardInUse_[1] = 0; }
  BYTE BoardInUse(int index) const { return boardInUse_[index]; }

  HRESULT Run();
  HRESULT StopAndRewind();
  void TearDown();

  bool Built() const { return built_; }
  bool HdmiFlag() const { return hdmi_; }
  IBaseFilter* Source() const { return source_; }
  IBaseFilter* Sink() const { return sink_; }
  IFilterGraph* FilterGraph() const { return filterGraph_; }
  bool RotRegistered() const { return rotHeld_; }

 private:
  HRESULT CreateGraphManager();
  HRESULT AddAndConnect(const char16_t* sourceName, const char16_t* sinkName, bool intelligent);
  HRESULT SetUpCaptureBoard(bool readConnector);
  void SetUpRenderBoard();
  void SetHdmiFlag(ULONG connector);

  DemoGraphHost& host_;
  CComPtr<IFilterGraph> filterGraph_;
  CComPtr<IGraphBuilder> graphBuilder_;
  CComPtr<IMediaControl> mediaControl_;
  CComPtr<IBaseFilter> source_;
  CComPtr<IBaseFilter> sink_;
  CComPtr<IFileSinkFilter> fileSink_;
  DWORD rotCookie_ = 0;
  bool rotHeld_ = false;
  std::atomic<bool> built_{false};
  std::atomic<bool> hdmi_{false};
  BYTE boardInUse_[2] = {0, 0};
};
