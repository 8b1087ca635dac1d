#pragma once
// The player's graph: one of three sources (stream or MXF file, the board's live capture, a network stream)
// joined to one of three targets (the screen through a decoder, the format converter and a video mixing
// renderer; the board's render filter; a stream file). User-interface thread only.

#include <QString>

#include "Applications/Common/GraphHelpers.h"
#include "Include/BoardSettings.h"
#include "Platform/DirectShow/FileInterfaces.h"
#include "Platform/DirectShow/WindowsMediaInterfaces.h"

enum eSourceKind : int { kSourceFile = 0, kSourceLive = 2, kSourceNetwork = 4 };
enum eRenderTarget : int { kTargetScreen = 0, kTargetBoard = 1, kTargetStreamFile = 2 };

struct tGraphRequest {
  int sourceKind = kSourceFile;
  QString sourceName;  // file path (kind 0) or network address (kind 4)
  int renderTarget = kTargetScreen;
  bool preferSoftwareDecoder = false;
  ULONG inputConnector = 0;  // live capture
  ULONG rate = 0;            // live capture: target bytes per field or frame
  BYTE videoFormat = 0;      // live capture: eVideoMode code
  bool vClockPositive = false;
  int packetSize = 0;  // network
};

struct tVideoSize {
  LONG width = 0;
  LONG height = 0;
};

struct tVideoRect {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};

// Sets the rate word of both encoder records of a capture block: rate mode 1 with a 24-bit target.
void SetEncoderRate(tCaptureBoardParms& parms, ULONG bytes);

class CPlayerGraph : public CGraphHolder {
 public:
  CPlayerGraph() = default;
  ~CPlayerGraph() override;

  virtual HRESULT BuildGraph(const tGraphRequest* request);
  // Runs the graph; the next statistics count from the source's counts at this start.
  virtual HRESULT RunGraph();
  virtual HRESULT PauseGraph() { return ::PauseGraph(*this); }
  virtual HRESULT StopAndRewind() { return ::StopAndRewind(*this); }
  virtual HRESULT GetVideoWindow(IVideoWindow** window);
  virtual HRESULT SetVideoPosition(const tVideoRect& rect);
  HRESULT SetVideoOwner(HWND window) override;
  virtual HRESULT ToggleFullScreen();
  virtual HRESULT GetVideoSize(tVideoSize* size, tVideoSize* aspect);
  virtual HRESULT FindFilterInCategory(REFGUID category, IBaseFilter** filter) {
    return ::FindFilterInCategory(category, filter);
  }
  virtual bool IsBuilt() { return built; }

  void TearDownGraph() { ::TearDownGraph(*this); }
  // 0 stopped, 1 paused, 2 running; -1 without a graph or when the state cannot be read.
  int GetState();
  HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG timeoutMs);
  HRESULT FreeEventParams(LONG code, LONG_PTR param1, LONG_PTR param2);
  // Frames and megabits since the last call.
  HRESULT GetStatistics(int* frames, float* megabits);
  // Pushes a new target rate into the capture board; S_FALSE without a live graph.
  HRESULT SetRate(ULONG bytes);

  void ReleaseReferences() override;

  IWMReaderAdvanced2* readerStatistics = nullptr;
  IBaseFilter* source = nullptr;
  IFileSinkFilter* fileSink = nullptr;

 private:
  HRESULT CreateFilter(REFCLSID clsid, IBaseFilter** filter);
  HRESULT BuildSource(const tGraphRequest& request, int& fileKind);
  // Sends the connector and the request's encoder block to the capture filter; the first refusal.
  HRESULT ProgramCapture(const tGraphRequest& request);
  HRESULT ChooseOutputFile(IBaseFilter* writer);
  // The source's frame and byte counts so far; false without a source that counts.
  bool ReadSourceCounts(DWORD& frames, DWORD& bytes);
};
