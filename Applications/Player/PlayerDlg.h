#pragma once
// Dialog 102 "ZTC740 JPEG2000 Player": the player's main window. Its menu, toolbar and keys open a stream or
// MXF file, a network stream or the board's live capture for the screen, the board or a stream file; play,
// pause, stop, full screen and the options. A 1000 ms timer keeps the buttons, the Tools menu and the
// status line current. User-interface thread only.

#include <QString>
#include <map>

#include "Applications/Player/PlayerGraph.h"
#include "Applications/Player/PlayerSettings.h"
#include "Platform/Ui/Dialog.h"

class CRateControlBar;
class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QTimer;
class QToolBar;

// The placeholder of the video area: paints itself black.
class CVideoWindow : public QWidget {
 public:
  explicit CVideoWindow(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class CPlayerDlg : public CDialog {
 public:
  explicit CPlayerDlg(QWidget* parent = nullptr);
  ~CPlayerDlg() override;

  // A menu, toolbar or accelerator command.
  void OnCommand(int id);
  // The menu item of a command, and the toolbar button of one (null when it has none).
  QAction* MenuItem(int id) const;
  QAction* ToolButton(int id) const;
  QMenu* ToolsMenu() const { return toolsMenu_; }
  // Refreshes the items that depend on the board while a menu opens.
  void OnMenuOpening();

  void LayoutControls();
  void ShowVideoArea(bool show);
  void FitWindowToVideo();
  void StatusTimer();
  // Called for each left button release on the rate bar's slider.
  void RateSliderHook();

  static QString GetErrorText(HRESULT hr);
  // The one main window of the process, or null.
  static CPlayerDlg* Instance();

  // State, for the program's tests.
  CPlayerGraph graph;
  tPlayerOptions options;
  bool liveCapture = false;
  bool videoShown = true;
  bool resizing = false;
  bool preferSoftwareDecoder = false;
  int renderTarget = kTargetScreen;
  bool boardPresent = false;
  CRateControlBar* RateBar() const { return rateBar_; }
  QWidget* VideoWindow() const { return videoWindow_; }
  QToolBar* ToolBar() const { return toolBar_; }
  QMenuBar* MenuBar() const { return menuBar_; }
  QString StatusText() const;

 protected:
  void BuildControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAction* AddMenuItem(QMenu* menu, const QString& text, int id, const QString& shortcut = {});
  QAction* AddToolButton(int id, const QString& text);
  void SetStatus(const QString& text);
  void SetTransportButtons(bool play, bool pause, bool stop);
  void SetRenderTarget(int id);
  // Fills the request's common fields, stops and builds; shows the failure; true when built.
  bool Build(tGraphRequest& request);
  void OnOpenFile();
  void OnOpenIp();
  void OnLiveCapture();
  void OnOptions();
  void OnPlay();
  void OnPause();
  void OnStop();
  void OnDestroy();
  int ClientTop() const;

  CVideoWindow* videoWindow_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  CRateControlBar* rateBar_ = nullptr;
  QMenuBar* menuBar_ = nullptr;
  QMenu* toolsMenu_ = nullptr;
  QLabel* statusLine_ = nullptr;
  QTimer* timer_ = nullptr;
  bool mouseHook_ = false;
  bool destroyed_ = false;
  std::map<int, QAction*> menuItems_;
  std::map<int, QAction*> toolButtons_;
};
