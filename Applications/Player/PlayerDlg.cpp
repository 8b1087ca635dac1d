/*
 * Turns menu, toolbar, shortcut and mouse input into operations on the dialog's filter graph and
 * shows the graph's state in its controls. Commands meet in OnCommand; the open commands fill a
 * request, pass it to Build, and then attach and place the video. The render target and decoder
 * preference are only stored, and take effect with the next build. A timer polls the graph,
 * because state changes and the end of a stream are not pushed to the dialog. Layout is driven by
 * resize events, which the resizing flag suspends while ShowVideoArea steps the window height.
 */
#include "Applications/Player/PlayerDlg.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QShortcut>
#include <QSlider>
#include <QTimer>
#include <QToolBar>

#include "Applications/Player/PlayerOptionsDlg.h"
#include "Applications/Player/RateControlBar.h"
#include "Applications/Player/Resource.h"
#include "Applications/Player/UrlEntryDialog.h"
#include "Platform/DirectShow/Qt/QtWindowHandles.h"
#include "Platform/Ui/FileDialog.h"
#include "Platform/Ui/MessageBox.h"

namespace {

// Set by the constructor and cleared by the destructor only if it still points to that dialog, so
// an older dialog cannot wipe out a newer one.
CPlayerDlg* g_player = nullptr;

// Frame metrics of the window: Qt sizes a window by its client area, so caption and borders add nothing.
constexpr int kCaptionHeight = 0;
constexpr int kBorder = 0;
constexpr int kDialogFrame = 0;
constexpr int kToolRowHeight = 20;
constexpr int kStatusHeight = 16;
// Open-file flags: the explorer-style dialog, not added to the recent documents.
constexpr DWORD kOfnExplorer = 0x00080000;
constexpr DWORD kOfnDontAddToRecent = 0x02000000;

}  // namespace

CVideoWindow::CVideoWindow(QWidget* parent) : QWidget(parent) {
  setObjectName("CVideoWindow");
}

void CVideoWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
}

CPlayerDlg::CPlayerDlg(QWidget* parent) : CDialog(IDD_PLAYER_DIALOG, parent) {
  setObjectName("CPlayerDlg");
  setWindowTitle("ZTC740 JPEG2000 Player");
  setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  g_player = this;
  LoadOptions(options);
}

// Runs the teardown while the members and child widgets still exist; destroyed_ makes a repeated
// call do nothing.
CPlayerDlg::~CPlayerDlg() {
  OnDestroy();
  if (g_player == this) g_player = nullptr;
}

CPlayerDlg* CPlayerDlg::Instance() {
  return g_player;
}

// The id is captured by value, so the item sends its command without a lookup. Items and toolbar
// buttons are kept in separate maps because some commands, such as ID_FULL_SCREEN, have one of
// each.
QAction* CPlayerDlg::AddMenuItem(QMenu* menu, const QString& text, int id, const QString& shortcut) {
  QAction* item = menu->addAction(text);
  if (!shortcut.isEmpty()) item->setShortcut(QKeySequence(shortcut));
  QObject::connect(item, &QAction::triggered, this, [this, id] { OnCommand(id); });
  menuItems_[id] = item;
  return item;
}

QAction* CPlayerDlg::AddToolButton(int id, const QString& text) {
  QAction* button = toolBar_->addAction(text);
  QObject::connect(button, &QAction::triggered, this, [this, id] { OnCommand(id); });
  toolButtons_[id] = button;
  return button;
}

QAction* CPlayerDlg::MenuItem(int id) const {
  const auto found = menuItems_.find(id);
  return found == menuItems_.end() ? nullptr : found->second;
}

QAction* CPlayerDlg::ToolButton(int id) const {
  const auto found = toolButtons_.find(id);
  return found == toolButtons_.end() ? nullptr : found->second;
}

void CPlayerDlg::BuildControls() {
  menuBar_ = new QMenuBar(this);
  QMenu* file = menuBar_->addMenu("&File");
  AddMenuItem(file, "&Open...", ID_FILE_OPEN, "Ctrl+O");
  AddMenuItem(file, "Open &IP", ID_OPEN_IP, "Ctrl+I");
  AddMenuItem(file, "Live video capture", ID_LIVE_CAPTURE, "Ctrl+L");
  AddMenuItem(file, "E&xit", ID_EXIT, "Ctrl+X");
  toolsMenu_ = menuBar_->addMenu("T&ools");
  AddMenuItem(toolsMenu_, "&Options", ID_OPTIONS);
  AddMenuItem(toolsMenu_, "&Full Screen", ID_FULL_SCREEN);
  for (int id : {ID_PLAY_TO_SCREEN, ID_PLAY_TO_BOARD, ID_PLAY_TO_FILE, ID_PREFER_SOFTWARE_DECODER}) {
    const char* text = id == ID_PLAY_TO_SCREEN  ? "&Play to screen"
                       : id == ID_PLAY_TO_BOARD ? "Play to &Ztc740"
                       : id == ID_PLAY_TO_FILE  ? "Play to File"
                                                : "Prefer &software decoder";
    // Qt flips the check mark of a checkable item before it emits triggered. The command handlers
    // therefore set the marks again from the dialog's own state.
    AddMenuItem(toolsMenu_, text, id)->setCheckable(true);
  }
  MenuItem(ID_PLAY_TO_SCREEN)->setChecked(true);
  for (QMenu* menu : {file, toolsMenu_}) {
    QObject::connect(menu, &QMenu::aboutToShow, this, [this] { OnMenuOpening(); });
  }
  // These two keys are separate shortcuts rather than menu item shortcuts, so they do not follow
  // the enabled state of a menu item.
  auto* options = new QShortcut(QKeySequence("Ctrl+T"), this);
  QObject::connect(options, &QShortcut::activated, this, [this] { OnCommand(ID_OPTIONS); });
  auto* exit = new QShortcut(QKeySequence("Alt+F4"), this);
  QObject::connect(exit, &QShortcut::activated, this, [this] { OnCommand(ID_EXIT); });

  statusLine_ = AddControl<QLabel>(IDC_STATUS, nullptr);
  // LayoutControls reads this height back to place the line and to work out the space left for the
  // picture.
  statusLine_->setFixedHeight(kStatusHeight);
  // The controls paint their own background in the palette's colours over the dialog's black.
  for (QWidget* control : std::initializer_list<QWidget*>{menuBar_, statusLine_})
    control->setAutoFillBackground(true);
}

void CPlayerDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
}

// Relies on BuildControls having run, since the menu items and the status line are used here.
BOOL CPlayerDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  LoadSettings(options);

  // Stays hidden and serves as a rectangle: LayoutControls computes its geometry and hands the
  // same rectangle to the graph's video window.
  videoWindow_ = new CVideoWindow(this);
  SetDlgCtrlID(videoWindow_, IDC_VIDEO_WINDOW);
  videoWindow_->setGeometry(0, 20, 100, 80);
  videoWindow_->hide();

  toolBar_ = new QToolBar(this);
  toolBar_->setObjectName("toolBar");
  toolBar_->setIconSize(QSize(16, 15));
  AddToolButton(ID_FILE_OPEN, "Open");
  toolBar_->addSeparator();
  AddToolButton(ID_PLAY, "Play");
  AddToolButton(ID_PAUSE, "Pause");
  AddToolButton(ID_STOP, "Stop");
  toolBar_->addSeparator();
  AddToolButton(ID_FULL_SCREEN, "Full");
  AddToolButton(ID_FIT_WINDOW, "Fit");
  toolBar_->setAutoFillBackground(true);
  toolBar_->show();

  rateBar_ = new CRateControlBar(options.rateControlSize, this);
  rateBar_->setAutoFillBackground(true);
  rateBar_->show();
  rateBar_->EnableControls(false);

  // The slider's events pass through eventFilter first, which is how the release of the mouse
  // button is noticed. mouseHook_ records that the filter is installed, so OnDestroy knows to
  // remove it.
  rateBar_->Slider()->installEventFilter(this);
  mouseHook_ = true;

  timer_ = new QTimer(this);
  QObject::connect(timer_, &QTimer::timeout, this, [this] { StatusTimer(); });
  // The period also sets the unit of the status line: the graph reports frames and bits since the
  // last reading, which are per-second figures only at one reading a second.
  timer_->start(1000);

  move(0, 0);
  resize(633, 526);

  IBaseFilter* board = nullptr;
  // Only a probe for a render board, so the reference is given back at once. The answer is kept
  // and not asked for again.
  boardPresent = SUCCEEDED(graph.FindFilterInCategory(KSCATEGORY_RENDER, &board));
  if (board) board->Release();
  if (!boardPresent) {
    // Without a board the software decoder is the forced choice: the item is checked and locked,
    // and the flag that goes into each request is set to match.
    QAction* prefer = MenuItem(ID_PREFER_SOFTWARE_DECODER);
    prefer->setChecked(true);
    prefer->setEnabled(false);
    preferSoftwareDecoder = true;
  }
  SetTransportButtons(false, false, false);
  // Called directly because a window that is not yet visible gets no resize event.
  LayoutControls();
  return TRUE;
}

void CPlayerDlg::OnMenuOpening() {
  MenuItem(ID_PLAY_TO_BOARD)->setEnabled(boardPresent);
  MenuItem(ID_LIVE_CAPTURE)->setEnabled(boardPresent);
  QAction* prefer = MenuItem(ID_PREFER_SOFTWARE_DECODER);
  prefer->setEnabled(boardPresent);
  if (!boardPresent) prefer->setChecked(true);
  const int state = graph.GetState();
  // States 1 and 2 are paused and running; full screen makes no sense for a stopped graph or for
  // none, which reads as -1.
  MenuItem(ID_FULL_SCREEN)->setEnabled(state == 1 || state == 2);
}

QString CPlayerDlg::StatusText() const {
  return statusLine_ ? statusLine_->text() : QString();
}

void CPlayerDlg::SetStatus(const QString& text) {
  if (statusLine_) statusLine_->setText(text);
}

// Does nothing until the toolbar exists; after that the three buttons must be in toolButtons_, as
// the lookups are not tested for null.
void CPlayerDlg::SetTransportButtons(bool play, bool pause, bool stop) {
  if (!toolBar_) return;
  ToolButton(ID_PLAY)->setEnabled(play);
  ToolButton(ID_PAUSE)->setEnabled(pause);
  ToolButton(ID_STOP)->setEnabled(stop);
}

void CPlayerDlg::OnCommand(int id) {
  switch (id) {
    case ID_FILE_OPEN:
      OnOpenFile();
      break;
    case ID_OPEN_IP:
      OnOpenIp();
      break;
    case ID_LIVE_CAPTURE:
      OnLiveCapture();
      break;
    case ID_OPTIONS:
      OnOptions();
      break;
    case ID_EXIT:
      EndDialog(0);
      break;
    case ID_PLAY:
      OnPlay();
      break;
    case ID_PAUSE:
      OnPause();
      break;
    case ID_STOP:
      OnStop();
      break;
    case ID_FULL_SCREEN:
      graph.ToggleFullScreen();
      break;
    case ID_FIT_WINDOW:
      // Repeats the sizing with the current setting, so the height is fitted again without showing
      // or hiding anything.
      ShowVideoArea(videoShown);
      break;
    case ID_PLAY_TO_SCREEN:
    case ID_PLAY_TO_BOARD:
    case ID_PLAY_TO_FILE:
      SetRenderTarget(id);
      break;
    case ID_PREFER_SOFTWARE_DECODER:
      if (!boardPresent) break;  // the command is disabled without a board
      // Changes the next build only; a graph that already exists keeps its decoder.
      preferSoftwareDecoder = !preferSoftwareDecoder;
      MenuItem(ID_PREFER_SOFTWARE_DECODER)->setChecked(preferSoftwareDecoder);
      break;
    default:
      break;
  }
}

// Makes the three target items act as a radio group, including a click on the item that is already
// checked. The video area is shown only for the screen target, as the other two draw no picture in
// this window.
void CPlayerDlg::SetRenderTarget(int id) {
  for (int item : {ID_PLAY_TO_SCREEN, ID_PLAY_TO_BOARD, ID_PLAY_TO_FILE})
    MenuItem(item)->setChecked(item == id);
  renderTarget = id == ID_PLAY_TO_SCREEN  ? kTargetScreen
                 : id == ID_PLAY_TO_BOARD ? kTargetBoard
                                          : kTargetStreamFile;
  ShowVideoArea(id == ID_PLAY_TO_SCREEN);
}

QString CPlayerDlg::GetErrorText(HRESULT hr) {
  DWORD code = static_cast<DWORD>(hr);
  // Results of facility 8 are reduced to their low 16 bits, so 0x80080057 becomes 0x57 and finds
  // its text below. Facility 7 results such as 0x80070057 are left whole and have their own cases.
  if (((code >> 16) & 0x1FFF) == 8) code &= 0xFFFF;
  // The system's message texts of the results a build can give, and of the system error codes among them.
  switch (code) {
    case 0x80004005:
      return "Unspecified error";
    case 0x80070057:
    case 0x57:
      return "The parameter is incorrect.";
    case 0x80004003:
      return "Invalid pointer";
    case 0x80004001:
      return "Not implemented";
    case 0x80004002:
      return "No such interface supported";
    case 0x80040154:
      return "Class not registered";
    case 0x8007000E:
      return "Not enough memory resources are available to complete this operation.";
    case 0x80070002:
    case 0x2:
      return "The system cannot find the file specified.";
    default:
      return "Unknown error";
  }
}

// The current graph is stopped before BuildGraph replaces it. The target and decoder choice are
// filled in here, so the open commands set only what belongs to their source.
bool CPlayerDlg::Build(tGraphRequest& request) {
  request.renderTarget = renderTarget;
  request.preferSoftwareDecoder = preferSoftwareDecoder;
  graph.StopAndRewind();
  const HRESULT hr = graph.BuildGraph(&request);
  if (FAILED(hr)) {
    AfxMessageBox(QString::asprintf("Failed to build the graph: (%08x) ", static_cast<unsigned>(hr)) +
                  GetErrorText(hr));
  }
  return graph.IsBuilt();
}

void CPlayerDlg::OnOpenFile() {
  CFileDialog dialog(TRUE, "bin", "*.bin", kOfnExplorer | kOfnDontAddToRecent,
                     "Bin Files (*.bin)|*.bin|MXF Files (*.mxf)|*.mxf||", this);
  if (dialog.DoModal() != IDOK) return;
  // Cleared only after the file dialog is confirmed, so cancelling leaves a running live capture
  // and its rate bar as they were.
  liveCapture = false;
  tGraphRequest request;
  request.sourceKind = kSourceFile;
  request.sourceName = dialog.GetPathName();
  if (!Build(request)) return;
  // The owner can be set only now, because the video window belongs to the graph just built. The
  // layout then places the picture before the first frame is shown.
  graph.SetVideoOwner(dshow::qt::ToHwnd(this));
  LayoutControls();
  OnPlay();
}

void CPlayerDlg::OnOpenIp() {
  CUrlEntryDialog dialog(this);
  if (dialog.DoModal() != IDOK) return;
  liveCapture = false;
  tGraphRequest request;
  request.sourceKind = kSourceNetwork;
  request.sourceName = dialog.GetAddress();
  // The packet size comes from the stored options and not from the address dialog.
  request.packetSize = options.packetSize;
  if (!Build(request)) return;
  graph.SetVideoOwner(dshow::qt::ToHwnd(this));
  LayoutControls();
  OnPlay();
}

// Unlike the file and network commands, this one leaves the new graph stopped. The status timer
// then enables Play, and OnPlay unlocks the rate bar.
void CPlayerDlg::OnLiveCapture() {
  CPlayerOptionsDlg dialog(this);
  dialog.inputConnector = options.inputConnector;
  dialog.outputConnector = options.outputConnector;
  dialog.videoFormat = options.videoFormat;
  dialog.rateControlSize = options.rateControlSize;
  // Not part of the stored options: it starts as false each time and goes only into this request.
  dialog.vClockPositive = false;
  // The old graph is taken down before the dialog opens, so it is gone even when the user cancels.
  if (graph.IsBuilt()) graph.TearDownGraph();
  if (dialog.DoModal() != IDOK) return;
  options.inputConnector = dialog.inputConnector;
  options.outputConnector = dialog.outputConnector;
  options.videoFormat = dialog.videoFormat;
  options.rateControlSize = dialog.rateControlSize;
  SaveSettings(options);
  liveCapture = true;
  // The bar must show the new rate before capture starts, since a later slider release sends the
  // bar's value to the board.
  rateBar_->SetRate(options.rateControlSize, options.videoFormat);
  tGraphRequest request;
  request.sourceKind = kSourceLive;
  request.inputConnector = static_cast<ULONG>(options.inputConnector);
  request.rate = options.rateControlSize;
  request.videoFormat = options.videoFormat;
  request.vClockPositive = dialog.vClockPositive;
  if (!Build(request)) return;
  graph.SetVideoOwner(dshow::qt::ToHwnd(this));
  LayoutControls();
}

// Stores the choices and updates the displayed rate. A graph already built is not touched; the
// values reach the board through the next live capture.
void CPlayerDlg::OnOptions() {
  CPlayerOptionsDlg dialog(this);
  dialog.inputConnector = options.inputConnector;
  dialog.outputConnector = options.outputConnector;
  dialog.videoFormat = options.videoFormat;
  dialog.rateControlSize = options.rateControlSize;
  if (dialog.DoModal() != IDOK) return;
  options.inputConnector = dialog.inputConnector;
  options.outputConnector = dialog.outputConnector;
  options.videoFormat = dialog.videoFormat;
  options.rateControlSize = dialog.rateControlSize;
  rateBar_->SetRateText(options.rateControlSize, options.videoFormat);
  SaveSettings(options);
}

void CPlayerDlg::OnPlay() {
  // A graph that does not run is not reported as playing; the status timer shows its state.
  if (FAILED(graph.RunGraph())) return;
  SetStatus("Playing");
  // Done after the run has succeeded, so a failed start leaves the window size alone.
  FitWindowToVideo();
  SetTransportButtons(false, true, true);
  // The rate can be changed only while live capture is running, so pause and stop lock the bar
  // again.
  if (liveCapture) rateBar_->EnableControls(true);
}

void CPlayerDlg::OnPause() {
  graph.PauseGraph();
  SetStatus("Paused");
  SetTransportButtons(true, false, true);
  if (liveCapture) rateBar_->EnableControls(false);
}

void CPlayerDlg::OnStop() {
  graph.StopAndRewind();
  SetStatus("Stopped");
  SetTransportButtons(true, false, false);
  if (liveCapture) rateBar_->EnableControls(false);
}

// The timer is stopped first, so no tick can query a graph that is being taken down. The graph is
// stopped before it is torn down.
void CPlayerDlg::OnDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  if (timer_) timer_->stop();
  graph.StopAndRewind();
  graph.TearDownGraph();
  if (mouseHook_ && rateBar_) rateBar_->Slider()->removeEventFilter(this);
  mouseHook_ = false;
}

void CPlayerDlg::closeEvent(QCloseEvent* event) {
  // Closing the window ends the dialog with 1, the Exit command with 0.
  EndDialog(1);
  event->accept();
}

void CPlayerDlg::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) graph.ToggleFullScreen();
}

// Only watches: the event goes on to the base class, so the slider still handles its own release.
bool CPlayerDlg::eventFilter(QObject* watched, QEvent* event) {
  if (mouseHook_ && rateBar_ && watched == rateBar_->Slider() &&
      event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    RateSliderHook();
  }
  return CDialog::eventFilter(watched, event);
}

// Acts on release, not on every movement, so a drag sends one new rate to the board. State 2 is
// running; in any other state the release is ignored.
void CPlayerDlg::RateSliderHook() {
  if (!liveCapture || graph.GetState() != 2) return;
  const HRESULT hr = graph.SetRate(rateBar_->Rate());
  if (FAILED(hr)) AfxMessageBox(GetErrorText(hr));
}

void CPlayerDlg::resizeEvent(QResizeEvent* event) {
  CDialog::resizeEvent(event);
  LayoutControls();
}

int CPlayerDlg::ClientTop() const {
  return menuBar_ ? menuBar_->sizeHint().height() : 0;
}

void CPlayerDlg::LayoutControls() {
  // ShowVideoArea resizes in many steps and lays out once at the end, so the resize events in
  // between are dropped here. The status line test covers events that arrive before the controls
  // exist.
  if (resizing || !statusLine_) return;
  const int top = ClientTop();
  const int clientWidth = width();
  const int clientHeight = height() - top;
  if (menuBar_) menuBar_->setGeometry(0, 0, clientWidth, top);
  tVideoSize video, aspect;
  const HRESULT hr = graph.GetVideoSize(&video, &aspect);
  // Without a video size the client area stands in, so the placeholder still gets a rectangle.
  if (FAILED(hr)) video = {clientWidth, clientHeight};
  const int statusHeight = statusLine_->height();
  statusLine_->setGeometry(0, height() - statusHeight, clientWidth, statusHeight);
  int h = clientHeight - statusHeight;
  if (toolBar_ && rateBar_) {
    const int toolWidth = toolBar_->sizeHint().width();
    const int rowTop = height() - statusHeight - kToolRowHeight;
    toolBar_->setGeometry(0, rowTop, toolWidth, kToolRowHeight);
    rateBar_->setGeometry(toolWidth, rowTop, clientWidth, kToolRowHeight);
    h = clientHeight - 2 * statusHeight - kToolRowHeight;
  }
  // The picture's own aspect ratio, which differs from its pixel count where the pixels are not square
  // (a field of an interlaced picture, 720 x 486 shown at 4:3).
  if (FAILED(hr) || aspect.width <= 0 || aspect.height <= 0) aspect = video;
  if (videoShown && aspect.height > 0 && videoWindow_) {
    // The height is fixed and the width follows from the aspect ratio: 450 high at 4:3 gives 600
    // wide, and in a client width of 633 the left margin is 16. The product is formed in 64 bits
    // to avoid overflow.
    const int videoWidth = static_cast<int>(static_cast<long long>(h) * aspect.width / aspect.height);
    videoWindow_->setGeometry((clientWidth - videoWidth) / 2, top, videoWidth, h);
    const QRect at = videoWindow_->geometry();
    // Right and bottom are computed as exclusive edges, because QRect::right() gives the last
    // column: left 10 with width 100 has right() 109, where 110 is needed.
    graph.SetVideoPosition({at.left(), at.top(), at.left() + at.width(), at.top() + at.height()});
  }
}

// Animates the height towards a target. The graph's video window is hidden meanwhile, so it does
// not lag behind the moving frame.
void CPlayerDlg::ShowVideoArea(bool show) {
  resizing = true;
  IVideoWindow* window = nullptr;
  if (SUCCEEDED(graph.GetVideoWindow(&window)) && window) window->put_Visible(OAFALSE);
  const int toolHeight = toolBar_ ? toolBar_->height() : 0;
  int target;
  if (show) {
    tVideoSize video, aspect;
    if (SUCCEEDED(graph.GetVideoSize(&video, &aspect))) {
      target = kCaptionHeight + 2 * kBorder + toolHeight + video.height;
    } else {
      // With no video size a 4:3 picture across the window is assumed: a width of 633 gives 474
      // lines plus the toolbar.
      target = kCaptionHeight + 2 * kBorder + toolHeight + (width() - 2 * kBorder) * 3 / 4 + 2 * kBorder +
               kCaptionHeight;
    }
  } else {
    target = kCaptionHeight + ClientTop() + 2 * kBorder + toolHeight + kToolRowHeight;
  }
  int current = height();
  while (current != target) {
    resize(width(), current);
    repaint();
    // Steps are at most 10 and the last one is shortened, so the loop meets the target exactly:
    // from 526 to 500 it goes 516, 506, 500.
    current += current < target ? std::min(10, target - current) : -std::min(10, current - target);
  }
  resize(width(), target);
  if (window) {
    window->put_Visible(OATRUE);
    // GetVideoWindow handed over a reference, which must be given back here.
    window->Release();
  }
  videoShown = show;
  // Has to be cleared before LayoutControls, which returns at once while it is set.
  resizing = false;
  LayoutControls();
}

// Sizes the window so that the picture appears at its full line count: 486 lines at 4:3 give a
// width of 648. The zero test guards the division.
void CPlayerDlg::FitWindowToVideo() {
  tVideoSize video, aspect;
  if (FAILED(graph.GetVideoSize(&video, &aspect)) || aspect.height == 0) return;
  const int toolHeight = toolBar_ ? toolBar_->height() : 0;
  const int statusHeight = statusLine_ ? statusLine_->height() : 0;
  resize(static_cast<int>(static_cast<long long>(video.height) * aspect.width / aspect.height) +
             2 * kDialogFrame,
         kCaptionHeight + ClientTop() + toolHeight + video.height + statusHeight + 2 * kDialogFrame);
  LayoutControls();  // a hidden window gets no resize event
}

// One tick sets the buttons from the graph's state, handles at most one graph event, then writes
// the status text, and last enables or disables the Tools menu.
void CPlayerDlg::StatusTimer() {
  if (toolBar_) {
    if (!graph.IsBuilt()) {
      SetTransportButtons(false, false, false);
    } else {
      switch (graph.GetState()) {
        case 0:
          SetTransportButtons(true, false, false);
          break;
        case 1:
          SetTransportButtons(true, false, true);
          break;
        case 2:
          SetTransportButtons(false, true, true);
          break;
        default:
          break;
      }
    }
    const int state = graph.GetState();
    ToolButton(ID_FULL_SCREEN)->setEnabled(state == 1 || state == 2);
  }
  LONG code = 0;
  LONG_PTR param1 = 0, param2 = 0;
  // Waits up to 100 ms on the user-interface thread. Only S_OK means that an event was delivered,
  // and each delivered event must be freed.
  if (graph.GetEvent(&code, &param1, &param2, 100) == S_OK) {
    if (code == EC_COMPLETE) {
      // A stream that has reached its end stays in the running state until it is stopped, so it is
      // stopped and rewound here, ready for Play.
      graph.StopAndRewind();
      SetStatus("Stopped.");
    }
    graph.FreeEventParams(code, param1, param2);
  }
  int frames = 0;
  float megabits = 0;
  // Source counts come first; the reader statistics are the fallback for a source without them.
  // When either answers, its text replaces the one set above.
  if (SUCCEEDED(graph.GetStatistics(&frames, &megabits))) {
    SetStatus(QString::asprintf("%d FPS %.1f Mbps", frames, static_cast<double>(megabits)));
  } else if (graph.readerStatistics) {
    WM_READER_STATISTICS reader{};
    reader.cbSize = sizeof reader;
    if (SUCCEEDED(graph.readerStatistics->GetStatistics(&reader))) {
      // A bandwidth of 1500000 is shown as 1500 Kbps; zero means there is no rate to show, and
      // packets and quality are given instead.
      SetStatus(reader.dwBandwidth != 0
                    ? QString::asprintf("Data rate: %d Kbps", static_cast<int>(reader.dwBandwidth / 1000))
                    : QString::asprintf("Packets: %d Quality: %d%%",
                                        static_cast<int>(reader.cPacketsReceived),
                                        static_cast<int>(reader.wQuality)));
    }
  }
  const int state = graph.GetState();
  // The target and decoder can be changed only with no graph (-1) or a stopped one (0). The menu
  // and its title in the menu bar are switched together.
  toolsMenu_->setEnabled(state == -1 || state == 0);
  toolsMenu_->menuAction()->setEnabled(state == -1 || state == 0);
  menuBar_->update();
}
