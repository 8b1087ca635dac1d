#pragma once
// The demonstration dialog (102, "ZTC740 Demo"): the operation and format, the encoder records of both
// chips, Start/Stop of the graph that the worker builds and runs, the rates once a second and the chip
// diagnostics.

#include <QTimer>
#include <deque>
#include <functional>
#include <mutex>

#include "Applications/Hallovar/DemoGraph.h"
#include "Applications/Hallovar/DemoSettings.h"
#include "Applications/Hallovar/GraphWorker.h"
#include "Applications/Hallovar/Resource.h"
#include "Platform/Ui/Dialog.h"

class CDemoDlg : public CDialog, private IGraphWorkerHost, private DemoGraphHost {
 public:
  // roundMilliseconds: the worker's wait round (one second; tests shorten it).
  explicit CDemoDlg(QWidget* parent = nullptr, DWORD roundMilliseconds = 1000);
  ~CDemoDlg() override;

  void TearDownGraph() override;
  void SaveSettings() { settings_.Save(); }
  void SetDefaultEncoderParms();

  // Layout by Mode and Format.
  void UpdateControls();
  void ShowEncoderGroupA(int show);
  void ShowEncoderGroupB(int show);
  void ShowDecodeGroupA(int show);
  void ShowDecodeGroupB(int show);

  // Start/Stop and the replacement of the worker.
  void OnStartStop();
  void RestartGraphWorker();
  void OnTimer(UINT id);

  // Rates, statistics and diagnostics.
  void ApplyBitRate();
  HRESULT UploadEncoderParams();
  void ShowRates();

  const DemoSettings& CurrentSettings() const { return settings_; }
  DemoSettings& Settings() override { return settings_; }
  DemoGraph& Graph() { return graph_; }
  GraphWorker& Worker() { return worker_; }
  bool RateTimerActive() const { return rateTimer_.isActive(); }
  BYTE NoDataCount() const { return noDataCount_; }

 protected:
  void BuildControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override { OnOK(); }

  // The graph of the mode (the worker thread calls it); tests put their own graph here.
  virtual HRESULT BuildGraphForMode(int mode) { return graph_.Build(mode); }

 private:
  // Operation handlers.
  void OnEncode();
  void OnDecode();
  void OnPassThrough();
  void OnEncodeToNet();
  void OnReverseBoards();
  void OnFormatSelChange(int selection);
  void OnBrowse();
  // Rate and diagnostics handlers.
  void OnSetTargetBitRate();
  void OnEncoderParams(int chip);
  void OnRegisters(int chip);
  void OnDecodeRegisters(int chip);
  void OnHdmiDiag();
  void OnFirmware();

  // The controls of one chip's group box: frame, parameters button (0: none), registers button, the frame's
  // title and its title in the high-definition formats (decode groups).
  struct tChipGroup {
    int frame;
    int parameters;
    int registers;
    const char* title;
    const char* hdTitle;
  };
  void ShowEncoderGroup(int show, const tChipGroup& group);
  void ShowDecodeGroup(int show, const tChipGroup& group);
  void ShowControl(int id, bool show);
  void EnableControl(int id, bool enable);
  bool ControlEnabled(int id) const;
  void SetText(int id, const QString& text) { SetDlgItemText(id, text); }
  // Runs f on the user-interface thread without waiting for it: the worker queues it under a lock, and the
  // user-interface thread runs what is queued at its next turn (a short timer, and each round of its waits
  // for the worker). The lock is the hand-over, so the worker's writes are ordered before f runs.
  void PostToUi(std::function<void()> f);
  void RunPosted();
  // The user-interface thread's wait on the worker: keeps the worker's message boxes and posted updates
  // flowing (no input), and holds the rate timer's ticks back meanwhile.
  DWORD WaitForWorker(DWORD count, const HANDLE* handles);

  // IGraphWorkerHost
  HRESULT BuildGraph() override { return BuildGraphForMode(settings_.mode); }
  HRESULT RunGraph() override { return graph_.Run(); }
  void StopAndRewindGraph() override { graph_.StopAndRewind(); }
  void ShowWorkerMessage(const QString& text) override;
  void ShowRunTime(DWORD seconds) override;
  void ShowStartCaption() override;
  // DemoGraphHost
  void ShowHdmiDiag(bool show) override;
  void SetFileNameBox(const QString& name) override;
  void UpdateControlsFromWorker() override;
  void SaveSettingsFromWorker() override;
  void ChangeSettingsFromWorker(const std::function<void(DemoSettings&)>& change) override;
  bool ChooseInputFile(QString& path, QString& fileName) override;

  DemoSettings settings_;
  DemoGraph graph_;
  GraphWorker worker_;
  QTimer rateTimer_;
  DWORD previousFrames_ = 0;
  DWORD previousBytes_ = 0;
  BYTE noDataCount_ = 0;
  bool waitingForWorker_ = false;
  std::mutex postedMutex_;  // guards posted_
  std::deque<std::function<void()>> posted_;
  QTimer postedTimer_;
};
