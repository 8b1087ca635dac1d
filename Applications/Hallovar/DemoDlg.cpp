/*
 * Lets the user pick an operation, a video format and a file, and runs the matching filter graph
 * on a worker thread. The handlers write the choice to settings_, save it, and call
 * RestartGraphWorker, which ends the old worker, waits for it and launches a new one. The worker
 * reports back through PostToUi, whose queue is run on the user-interface thread by a timer and
 * also while the dialog waits in WaitForWorker. While the graph runs, a second timer polls its
 * counters for the rate display. OnOK ends the worker; the graph is torn down by a separate call
 * afterwards.
 */
#include "Applications/Hallovar/DemoDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstring>
#include <filesystem>

#include "Applications/Hallovar/GraphHelpers.h"
#include "Applications/Hallovar/RateMath.h"
#include "Filters/Common/StreamFilterInterfaces.h"
#include "Include/BoardSettings.h"
#include "Libraries/Zentrox/Zentrox.h"
#include "Platform/Ui/FileDialog.h"
#include "Platform/Ui/MessageBox.h"

namespace {
const char* const kNoBoardText =
    "Couldn't get access to an ZTC740, driver may be missing or installed incorrectly, or no board is in the "
    "system";
// How often the user-interface thread runs what the worker queued for it.
constexpr int kPostedMs = 10;

}  // namespace

// The queue timer runs from here on, because a worker can post from the moment it is launched. The
// rate timer is just set up and starts with the graph in OnStartStop.
CDemoDlg::CDemoDlg(QWidget* parent, DWORD roundMilliseconds)
    : CDialog(IDD_DEMO_DIALOG, parent), graph_(*this), worker_(*this, roundMilliseconds) {
  setWindowTitle("ZTC740 Demo");
  // Makes the worker's waits on the user-interface thread go through WaitForWorker, so the dialog
  // goes on repainting and serving the queue meanwhile.
  worker_.SetUiWait([this](DWORD count, const HANDLE* handles) { return WaitForWorker(count, handles); });
  rateTimer_.setInterval(RATE_TIMER_MS);
  QObject::connect(&rateTimer_, &QTimer::timeout, this, [this] { OnTimer(RATE_TIMER_ID); });
  postedTimer_.setInterval(kPostedMs);
  QObject::connect(&postedTimer_, &QTimer::timeout, this, [this] { RunPosted(); });
  postedTimer_.start();
}

CDemoDlg::~CDemoDlg() {
  // A dialog that did not end through OK still lets its worker finish before the graph goes.
  if (!worker_.NoWorker()) {
    worker_.RequestQuit();
    worker_.WaitForExit();
  }
  // Runs after OnOK has joined as well, so JoinThread has to bear a second call.
  worker_.JoinThread();
}

// Creates the controls under their resource IDs, by which the other methods look them up, then
// lays them out and connects the handlers. What is visible and enabled is decided later by
// UpdateControls.
void CDemoDlg::BuildControls() {
  auto* operation = new QGroupBox("Operation", this);
  auto* opLayout = new QVBoxLayout(operation);
  opLayout->addWidget(AddControl<QRadioButton>(IDC_ENCODE, operation, "Encode"));
  opLayout->addWidget(AddControl<QRadioButton>(IDC_DECODE, operation, "Decode"));
  opLayout->addWidget(AddControl<QRadioButton>(IDC_PASSTHROUGH, operation, "HD Pass Through"));
  opLayout->addWidget(AddControl<QRadioButton>(IDC_ENCODE_TO_NET, operation, "Encode To Net"));
  for (int id : {IDC_DECODE_TO_FILE, IDC_DECODE_TO_MONITOR}) {
    auto* hidden = AddControl<QRadioButton>(
        id, operation, id == IDC_DECODE_TO_FILE ? "Decode to File" : "Decode to Monitor");
    // These two share a parent with the visible radio buttons. Left auto-exclusive, they would
    // belong to the same group and could take the check mark from them.
    hidden->setAutoExclusive(false);
    hidden->hide();
    hidden->setEnabled(false);
  }
  opLayout->addWidget(AddControl<QCheckBox>(IDC_REVERSE, operation, "Reverse Capture/Render boards"));
  auto* format = AddControl<QComboBox>(IDC_FORMAT, operation);
  opLayout->addWidget(format);

  auto* file = AddControl<QGroupBox>(IDC_FILE_GROUP, nullptr, "Input File");
  auto* fileLayout = new QHBoxLayout(file);
  auto* fileName = AddControl<QLineEdit>(IDC_FILENAME, file);
  fileName->setReadOnly(true);
  fileLayout->addWidget(fileName);
  fileLayout->addWidget(AddControl<QPushButton>(IDC_BROWSE, file, "Browse"));
  // The second button and name box exist under their IDs but stay hidden, disabled and outside the
  // layout.
  auto* browse2 = AddControl<QPushButton>(IDC_BROWSE2, file, "Browse");
  auto* fileName2 = AddControl<QLineEdit>(IDC_FILENAME2, file);
  for (QWidget* hidden : {static_cast<QWidget*>(browse2), static_cast<QWidget*>(fileName2)}) {
    hidden->hide();
    hidden->setEnabled(false);
  }

  // Makes one titled box with a column of buttons; used for both chips on the encode and on the
  // decode side.
  auto group = [this](int frameId, const char* caption,
                      std::initializer_list<std::pair<int, const char*>> buttons) {
    auto* box = AddControl<QGroupBox>(frameId, nullptr, caption);
    auto* layout = new QVBoxLayout(box);
    for (const auto& [id, text] : buttons) layout->addWidget(AddControl<QPushButton>(id, box, text));
    return box;
  };
  auto* socA = group(IDC_SOCA_GROUP, "SOC A (Chroma)",
                     {{IDC_SOCA_ENCPARMS, "Encoder Parameters"}, {IDC_SOCA_REGISTERS, "Registers / Memory"}});
  auto* socB = group(IDC_SOCB_GROUP, "SOC B (Luma)",
                     {{IDC_SOCB_ENCPARMS, "Encoder Parameters"}, {IDC_SOCB_REGISTERS, "Registers / Memory"}});
  auto* decA = group(IDC_SOCA_DECODE_GROUP, "SOC A (Chroma) Decode",
                     {{IDC_SOCA_DECODE_REGISTERS, "Registers / Memory"}});
  auto* decB = group(IDC_SOCB_DECODE_GROUP, "SOC B (Luma) Decode",
                     {{IDC_SOCB_DECODE_REGISTERS, "Registers / Memory"}});

  auto* metrics = new QGroupBox("Metrics", this);
  auto* metricsLayout = new QGridLayout(metrics);
  int row = 0;
  for (const auto& [id, label] :
       std::initializer_list<std::pair<int, const char*>>{{IDC_THROUGHPUT, "Throughput"},
                                                          {IDC_COMPRESSION, "Compression"},
                                                          {IDC_RUNTIME, "Run Time"},
                                                          {IDC_FPS, "FPS"}}) {
    auto* edit = AddControl<QLineEdit>(id, metrics);
    edit->setReadOnly(true);
    metricsLayout->addWidget(new QLabel(label, metrics), row, 0);
    // The row moves on here, after the label has used it, so label and value share a line.
    metricsLayout->addWidget(edit, row++, 1);
  }

  auto* buttons = new QVBoxLayout;
  for (const auto& [id, text] :
       std::initializer_list<std::pair<int, const char*>>{{IDC_STARTSTOP, "Start"},
                                                          {IDC_SET_BITRATE, "Set Target Bit Rate"},
                                                          {IDC_FIRMWARE, "Firmware..."},
                                                          {IDC_HDMI_DIAG, "HDMI Diag"},
                                                          {IDOK, "OK"}}) {
    buttons->addWidget(AddControl<QPushButton>(id, nullptr, text));
  }
  buttons->addStretch();

  auto* grid = new QGridLayout(this);
  // The operation box spans the first two rows of column 0, with the metrics below it. The buttons
  // fill column 3 over all three rows.
  grid->addWidget(operation, 0, 0, 2, 1);
  grid->addWidget(file, 0, 1, 1, 2);
  grid->addWidget(socA, 1, 1);
  grid->addWidget(socB, 1, 2);
  grid->addWidget(decA, 2, 1);
  grid->addWidget(decB, 2, 2);
  grid->addWidget(metrics, 2, 0);
  grid->addLayout(buttons, 0, 3, 3, 1);

  OnBnClicked(IDC_ENCODE, [this] { OnEncode(); });
  OnBnClicked(IDC_DECODE, [this] { OnDecode(); });
  OnBnClicked(IDC_PASSTHROUGH, [this] { OnPassThrough(); });
  OnBnClicked(IDC_ENCODE_TO_NET, [this] { OnEncodeToNet(); });
  OnBnClicked(IDC_REVERSE, [this] { OnReverseBoards(); });
  OnBnClicked(IDC_BROWSE, [this] { OnBrowse(); });
  OnBnClicked(IDC_BROWSE2, [] {});
  OnBnClicked(IDC_STARTSTOP, [this] { OnStartStop(); });
  OnBnClicked(IDC_SET_BITRATE, [this] { OnSetTargetBitRate(); });
  OnBnClicked(IDC_FIRMWARE, [this] { OnFirmware(); });
  OnBnClicked(IDC_HDMI_DIAG, [this] { OnHdmiDiag(); });
  OnBnClicked(IDC_SOCA_ENCPARMS, [this] { OnEncoderParams(0); });
  OnBnClicked(IDC_SOCB_ENCPARMS, [this] { OnEncoderParams(1); });
  OnBnClicked(IDC_SOCA_REGISTERS, [this] { OnRegisters(0); });
  OnBnClicked(IDC_SOCB_REGISTERS, [this] { OnRegisters(1); });
  OnBnClicked(IDC_SOCA_DECODE_REGISTERS, [this] { OnDecodeRegisters(0); });
  OnBnClicked(IDC_SOCB_DECODE_REGISTERS, [this] { OnDecodeRegisters(1); });
  // activated comes only from a choice by the user. UpdateControls can therefore refill the list
  // and set its index without setting off a format change.
  QObject::connect(format, &QComboBox::activated, this, [this](int index) { OnFormatSelChange(index); });
}

// OnInitDialog copies record A over record B right after this, so both chips start from the same
// values.
void CDemoDlg::SetDefaultEncoderParms() {
  settings_.recordA = DefaultDemoEncoderRecord();
  settings_.recordB.loadStepSizes = 0;
  settings_.recordB.visualWeightingMode = 0;
}

BOOL CDemoDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDefaultEncoderParms();
  settings_.bitRate = 20.0;
  settings_.recordB = settings_.recordA;
  // Loading comes after the defaults, so that stored settings win over them.
  settings_.Load();
  ShowControl(IDC_HDMI_DIAG, false);
  // Encoding to a file needs an output name first, so no worker is launched in that mode; OnBrowse
  // does it through RestartGraphWorker once a file is picked.
  if (settings_.mode != MODE_ENCODE_TO_FILE) {
    worker_.Launch();
  } else {
    EnableControl(IDC_STARTSTOP, false);
  }
  UpdateControls();
  return TRUE;
}

void CDemoDlg::OnOK() {
  worker_.RequestQuit();
  // Stopped before the wait, so that no tick asks the graph for rates while the worker is leaving
  // it.
  if (worker_.Running()) rateTimer_.stop();
  worker_.WaitForExit();
  // The worker still leaves COM after its exit event; the dialog goes only when the thread has ended.
  worker_.JoinThread();
  EndDialog(IDOK);
}

// For use after the dialog has ended: OnOK has joined the worker by then, so no other thread is
// using the graph. COM must still be initialised.
void CDemoDlg::TearDownGraph() {
  graph_.TearDown();
}

// ---- controls ----

void CDemoDlg::ShowControl(int id, bool show) {
  // An ID without a control is passed over, here and in EnableControl.
  if (QWidget* control = GetDlgItem(id)) control->setVisible(show);
}

void CDemoDlg::EnableControl(int id, bool enable) {
  if (QWidget* control = GetDlgItem(id)) control->setEnabled(enable);
}

bool CDemoDlg::ControlEnabled(int id) const {
  const QWidget* control = GetDlgItem(id);
  // Qt also reports a control as disabled when its group box is, so this is the effective state
  // and not just the control's own flag.
  return control && control->isEnabled();
}

// May be called from any thread. The function runs later, in the order of posting, so it must own
// what it uses: capture by value, not references to the caller's locals.
void CDemoDlg::PostToUi(std::function<void()> f) {
  std::lock_guard lock(postedMutex_);
  posted_.push_back(std::move(f));
}

void CDemoDlg::RunPosted() {
  std::deque<std::function<void()>> due;
  {
    std::lock_guard lock(postedMutex_);
    // The queue is taken over under the lock and run without it. A posted function may thus post
    // again or lead to a nested RunPosted without blocking on the mutex; what it posts waits for
    // the next round.
    due.swap(posted_);
  }
  for (const auto& f : due) f();
}

// One chip's encoder group (show 1) or none of it (show 0); in the high-definition formats both groups are
// titled by the half they code.
void CDemoDlg::ShowEncoderGroup(int show, const tChipGroup& group) {
  const bool hd = IsHighDefinitionFormat(settings_.format);
  if (show == 1) {
    // Showing either chip also shows the Reverse box. A caller that wants it hidden has to hide it
    // after this call.
    for (int id : {group.frame, group.parameters, group.registers, IDC_REVERSE}) ShowControl(id, true);
    GetDlgItemAs<QCheckBox>(IDC_REVERSE)->setChecked(settings_.cardOrder);
    // Enables the buttons regardless of the mode, which is why UpdateControls sets its own enabled
    // states after the groups.
    for (int id : {group.frame, group.parameters, group.registers}) EnableControl(id, true);
    if (hd) {
      SetText(IDC_SOCA_GROUP, "SOC A (Chroma)");
      SetText(IDC_SOCB_GROUP, "SOC B (Luma)");
    } else {
      SetText(group.frame, group.title);
    }
  } else if (show == 0) {
    for (int id : {group.frame, group.parameters, group.registers}) {
      ShowControl(id, false);
      EnableControl(id, false);
    }
    if (!hd) SetText(group.frame, group.title);
  }
}

void CDemoDlg::ShowEncoderGroupA(int show) {
  // The high-definition title is null because ShowEncoderGroup writes those two captions itself
  // and does not read the field.
  ShowEncoderGroup(show, {IDC_SOCA_GROUP, IDC_SOCA_ENCPARMS, IDC_SOCA_REGISTERS, "SOC A", nullptr});
}

void CDemoDlg::ShowEncoderGroupB(int show) {
  ShowEncoderGroup(show, {IDC_SOCB_GROUP, IDC_SOCB_ENCPARMS, IDC_SOCB_REGISTERS, "SOC B", nullptr});
}

// One chip's decode group (show 1) or none of it (show 0).
void CDemoDlg::ShowDecodeGroup(int show, const tChipGroup& group) {
  // Values other than 0 and 1 change nothing.
  if (show != 0 && show != 1) return;
  for (int id : {group.frame, group.registers}) {
    ShowControl(id, show == 1);
    EnableControl(id, show == 1);
  }
  const bool hd = IsHighDefinitionFormat(settings_.format);
  // Of the four cases two set a caption: shown in high definition gets the long title, hidden in
  // standard definition the short one. In the other two the old caption stays.
  if (show == 1 && hd) SetText(group.frame, group.hdTitle);
  if (show == 0 && !hd) SetText(group.frame, group.title);
}

void CDemoDlg::ShowDecodeGroupA(int show) {
  // The parameter ID is 0 because a decode group has no such button; ShowDecodeGroup touches just
  // the frame and the registers button.
  ShowDecodeGroup(show,
                  {IDC_SOCA_DECODE_GROUP, 0, IDC_SOCA_DECODE_REGISTERS, "SOC A", "SOC A (Chroma) Decode"});
}

void CDemoDlg::ShowDecodeGroupB(int show) {
  ShowDecodeGroup(show,
                  {IDC_SOCB_DECODE_GROUP, 0, IDC_SOCB_DECODE_REGISTERS, "SOC B", "SOC B (Luma) Decode"});
}

// Brings the controls in line with settings_. Call it after a change of mode or format, and after
// RestartGraphWorker, which enables a fixed set of buttons whatever the mode.
void CDemoDlg::UpdateControls() {
  auto* list = GetDlgItemAs<QComboBox>(IDC_FORMAT);
  list->clear();
  for (int i = 0; i < kFormatCount; ++i) list->addItem(FormatName(i));
  // A stored format outside the list leaves the box with no selection.
  list->setCurrentIndex(settings_.format >= 0 && settings_.format < kFormatCount ? settings_.format : -1);

  const int mode = settings_.mode;
  const bool hd = IsHighDefinitionFormat(settings_.format);
  int radio = 0;
  if (mode == 0) radio = IDC_ENCODE;
  if (mode == 1) radio = IDC_DECODE;
  // Modes 2 to 4 share one radio button but differ in the switch below.
  if (mode >= 2 && mode <= 4) radio = IDC_PASSTHROUGH;
  if (mode == 5) radio = IDC_ENCODE_TO_NET;
  // With an unknown mode just the format list has been refreshed; the other controls stay as they
  // were.
  if (radio == 0) return;
  GetDlgItemAs<QRadioButton>(radio)->setChecked(true);

  auto fileControls = [this](bool show) {
    for (int id : {IDC_FILE_GROUP, IDC_BROWSE, IDC_FILENAME}) ShowControl(id, show);
  };
  auto checkBox = [this](bool show, bool enable) {
    ShowControl(IDC_REVERSE, show);
    EnableControl(IDC_REVERSE, enable);
  };
  // High definition uses both chips, one for each half of the picture. In standard definition chip
  // A is shown alone unless the caller asks for both.
  auto encoderGroups = [this, hd](bool bothWhenSd) {
    if (hd || bothWhenSd) {
      ShowEncoderGroupA(1);
      ShowEncoderGroupB(1);
    } else {
      ShowEncoderGroupB(0);
      ShowEncoderGroupA(1);
    }
  };
  auto decodeGroups = [this](int show) {
    ShowDecodeGroupA(show);
    ShowDecodeGroupB(show);
  };
  auto enableAll = [this](std::initializer_list<int> ids, bool enable) {
    for (int id : ids) EnableControl(id, enable);
  };

  switch (mode) {
    case 0:
      fileControls(true);
      SetText(IDC_FILE_GROUP, "Output File");
      SetText(IDC_FILENAME, settings_.outputFileName);
      checkBox(false, false);
      EnableControl(IDC_FORMAT, true);
      decodeGroups(0);
      encoderGroups(false);
      settings_.SetFormatVideoModes(settings_.format);
      // Must follow encoderGroups, which has just enabled the buttons of the groups it shows.
      // Without an output file they are switched off again, and Start with them.
      enableAll({IDC_SOCA_ENCPARMS, IDC_SOCB_ENCPARMS, IDC_SOCA_REGISTERS, IDC_SOCB_REGISTERS, IDC_STARTSTOP},
                !settings_.outputPathName.isEmpty());
      break;
    case 1:
      fileControls(true);
      SetText(IDC_FILE_GROUP, "Input File");
      SetText(IDC_FILENAME, settings_.inputFileName);
      checkBox(false, false);
      EnableControl(IDC_FORMAT, false);
      decodeGroups(0);
      encoderGroups(false);
      // Again after the groups: the encoder settings do not apply while decoding.
      enableAll({IDC_SOCA_ENCPARMS, IDC_SOCB_ENCPARMS}, false);
      break;
    case 2:
      fileControls(false);
      checkBox(true, true);
      EnableControl(IDC_FORMAT, true);
      // The decode side gets its own groups only in high-definition pass through.
      decodeGroups(hd ? 1 : 0);
      encoderGroups(true);
      settings_.SetFormatVideoModes(settings_.format);
      // encoderGroups has just shown the box again, so standard definition hides it here, last.
      if (!hd) ShowControl(IDC_REVERSE, false);
      enableAll({IDC_SOCA_ENCPARMS, IDC_SOCB_ENCPARMS}, true);
      break;
    case 3:
    case 4:
      fileControls(false);
      // The format is fixed in modes 3 and 4; OnFormatSelChange turns a change away as well.
      EnableControl(IDC_FORMAT, false);
      decodeGroups(0);
      ShowEncoderGroupA(hd ? 1 : 0);
      settings_.SetFormatVideoModes(settings_.format);
      enableAll({IDC_SOCA_ENCPARMS, IDC_SOCB_ENCPARMS}, true);
      break;
    case 5:
      fileControls(false);
      SetText(IDC_FILE_GROUP, "");
      SetText(IDC_FILENAME, "");
      checkBox(false, false);
      EnableControl(IDC_FORMAT, true);
      decodeGroups(0);
      encoderGroups(false);
      settings_.SetFormatVideoModes(settings_.format);
      enableAll({IDC_SOCA_ENCPARMS, IDC_SOCB_ENCPARMS, IDC_SOCA_REGISTERS, IDC_SOCB_REGISTERS, IDC_STARTSTOP},
                true);
      break;
  }
}

// ---- operation handlers ----

void CDemoDlg::OnEncode() {
  // Choosing the current mode again changes nothing, so a running graph is not disturbed. The
  // other operation handlers keep to the same rule.
  if (settings_.mode == MODE_ENCODE_TO_FILE) return;
  // Encode disables Start/Stop until Browse picks a file: a graph still running would be left beyond reach.
  if (worker_.Running()) OnStartStop();
  settings_.mode = MODE_ENCODE_TO_FILE;
  SaveSettings();
  // An empty output path makes UpdateControls leave Start disabled until a new file is picked.
  settings_.outputPathName.clear();
  settings_.outputFileName.clear();
  SetText(IDC_FILENAME, "");
  UpdateControls();
}

void CDemoDlg::OnDecode() {
  if (settings_.mode == MODE_DECODE) return;
  settings_.mode = MODE_DECODE;
  SaveSettings();
  RestartGraphWorker();
  // After the restart, so that the enabled states for this mode replace the fixed ones set there.
  UpdateControls();
}

void CDemoDlg::OnPassThrough() {
  if (settings_.mode == MODE_PASS_THROUGH) return;
  settings_.mode = MODE_PASS_THROUGH;
  SaveSettings();
  RestartGraphWorker();
  UpdateControls();
}

void CDemoDlg::OnEncodeToNet() {
  if (settings_.mode == MODE_ENCODE_TO_NET) return;
  settings_.mode = MODE_ENCODE_TO_NET;
  SaveSettings();
  settings_.outputPathName.clear();
  settings_.outputFileName.clear();
  SetText(IDC_FILENAME, "");
  RestartGraphWorker();
  UpdateControls();
}

void CDemoDlg::OnReverseBoards() {
  settings_.cardOrder = GetDlgItemAs<QCheckBox>(IDC_REVERSE)->isChecked();
  SaveSettings();
  // The board order is applied by building the graph anew. OnStartStop disables the box while the
  // graph runs.
  RestartGraphWorker();
}

void CDemoDlg::OnFormatSelChange(int selection) {
  const int mode = settings_.mode;
  if (mode == 3 || mode == 4) return;
  if (mode == MODE_DECODE) {
    // While decoding, the format is just stored and shown; the worker goes on as it is.
    settings_.format = selection;
    UpdateControls();
    SaveSettings();
    return;
  }
  settings_.format = selection;
  if (selection >= 0 && selection < kFormatCount) {
    settings_.SetFormatVideoModes(selection);
    // With the error code, exists() returns false on a failure and does not throw.
    std::error_code error;
    const bool outputExists = !settings_.outputPathName.isEmpty() &&
                              std::filesystem::exists(settings_.outputPathName.toStdString(), error);
    // When encoding to a file, a restart happens only if the chosen output is already on disk.
    // With a path picked but no such file, the new format is stored and the worker left alone.
    if (mode == MODE_PASS_THROUGH || mode == MODE_ENCODE_TO_NET || outputExists) RestartGraphWorker();
  }
  UpdateControls();
  SaveSettings();
}

void CDemoDlg::OnBrowse() {
  CFileDialog dialog(TRUE, "bin", QString(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     "Bin Files (*.bin)|*.bin|MXF Files (*.mxf)|*.mxf||", this);
  const bool encode = settings_.mode == MODE_ENCODE_TO_FILE;
  if (dialog.DoModal() != IDOK) {
    // Cancel puts the current name back and restarts nothing.
    SetText(IDC_FILENAME, encode ? settings_.outputFileName : settings_.inputFileName);
    return;
  }
  if (encode) {
    settings_.outputPathName = dialog.GetPathName();
    settings_.outputFileName = dialog.GetFileName();
    SetText(IDC_FILENAME, settings_.outputFileName);
    EnableControl(IDC_SOCA_ENCPARMS, true);
    EnableControl(IDC_SOCB_ENCPARMS, true);
  } else {
    settings_.inputPathName = dialog.GetPathName();
    settings_.inputFileName = dialog.GetFileName();
    SetText(IDC_FILENAME, settings_.inputFileName);
  }
  SaveSettings();
  // Besides building a graph for the new file, this enables Start, which encoding to a file has
  // kept disabled until now.
  RestartGraphWorker();
}

// ---- start/stop ----

DWORD CDemoDlg::WaitForWorker(DWORD count, const HANDLE* handles) {
  // A posted function or an event handled in the loop can lead to another wait inside this one.
  // Only the outermost wait clears the flag, so it stays set until all of them are over.
  const bool outer = !waitingForWorker_;
  waitingForWorker_ = true;
  DWORD result;
  // Any one of the handles ends the wait, and so does a failure, which is returned to the caller.
  // The timeout of 10 ms merely gives the loop its turns.
  while ((result = WaitForMultipleObjects(count, handles, FALSE, 10)) == WAIT_TIMEOUT) {
    // Clicks and keys are held back until later, so no button handler can start or stop the worker
    // in the middle of a wait. Timers and repainting go on.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Keeps the worker's updates coming while it is being waited for.
    RunPosted();
  }
  if (outer) waitingForWorker_ = false;
  return result;
}

// One button for both directions: it starts when the worker is idle and stops when it runs.
// ShowRates relies on this when it calls the method to stop a graph without data.
void CDemoDlg::OnStartStop() {
  if (worker_.NoWorker()) return;
  if (!worker_.Running()) {
    noDataCount_ = 0;
    EnableControl(IDC_STARTSTOP, false);
    // The button is disabled around this call, since starting may wait. On failure the caption
    // stays at Start and the rate timer stays off.
    if (!worker_.Start()) {
      EnableControl(IDC_STARTSTOP, true);
      return;
    }
    EnableControl(IDC_STARTSTOP, true);
    // Reversing the boards would restart the worker, so the box is locked until the graph stops.
    EnableControl(IDC_REVERSE, false);
    SetText(IDC_STARTSTOP, "Stop");
    rateTimer_.start();
  } else {
    EnableControl(IDC_STARTSTOP, false);
    worker_.Stop();
    EnableControl(IDC_STARTSTOP, true);
    EnableControl(IDC_REVERSE, true);
    SetText(IDC_STARTSTOP, "Start");
    rateTimer_.stop();
  }
}

// Ends the current worker, waits until it has gone and launches a new one, which works from the
// present settings_. Change the settings before the call.
void CDemoDlg::RestartGraphWorker() {
  // ShowRates subtracts these from the graph's totals. Kept over a restart, they could exceed the
  // new, smaller counts, and the unsigned difference would be huge.
  previousFrames_ = 0;
  previousBytes_ = 0;
  worker_.RequestQuit();
  for (int id : {IDC_ENCODE, IDC_DECODE, IDC_STARTSTOP, IDC_SOCB_ENCPARMS, IDC_SOCB_REGISTERS})
    EnableControl(id, false);
  // Chip A's buttons are disabled for the wait and come back only if they were enabled before.
  const bool socAWasEnabled = ControlEnabled(IDC_SOCA_ENCPARMS);
  if (socAWasEnabled) {
    EnableControl(IDC_SOCA_ENCPARMS, false);
    EnableControl(IDC_SOCA_REGISTERS, false);
  }
  if (worker_.Running()) rateTimer_.stop();
  worker_.WaitForExit();
  if (socAWasEnabled) {
    EnableControl(IDC_SOCA_ENCPARMS, true);
    EnableControl(IDC_SOCA_REGISTERS, true);
  }
  // Chip B's encoder parameters stay disabled while decoding; the buttons in the next line are
  // enabled in every mode.
  EnableControl(IDC_SOCB_ENCPARMS, settings_.mode != MODE_DECODE);
  for (int id : {IDC_SOCB_REGISTERS, IDC_STARTSTOP, IDC_ENCODE, IDC_DECODE}) EnableControl(id, true);
  // Must lie between the exit of the old worker and the launch of the new one, when neither is
  // using the graph.
  graph_.ClearBoardInUse();
  worker_.Launch();
}

// ShowRates reads the graph and may call OnStartStop. During a wait that would touch a graph the
// worker is still changing, or begin a second stop inside the first.
void CDemoDlg::OnTimer(UINT id) {
  // Ticks that arrive while the dialog waits for the worker are left out.
  if (id == RATE_TIMER_ID && !waitingForWorker_) ShowRates();
}

// Shown straight from the calling thread, not queued like the updates below.
void CDemoDlg::ShowWorkerMessage(const QString& text) {
  AfxMessageBox(text);
}

// The number is captured by value, because the worker has moved on by the time the text is set.
void CDemoDlg::ShowRunTime(DWORD seconds) {
  PostToUi([this, seconds] { SetText(IDC_RUNTIME, QString::asprintf("%d s", static_cast<int>(seconds))); });
}

void CDemoDlg::ShowStartCaption() {
  PostToUi([this] { SetText(IDC_STARTSTOP, "Start"); });
}

void CDemoDlg::ShowHdmiDiag(bool show) {
  PostToUi([this, show] { ShowControl(IDC_HDMI_DIAG, show); });
}

void CDemoDlg::SetFileNameBox(const QString& name) {
  PostToUi([this, name] { SetText(IDC_FILENAME, name); });
}

void CDemoDlg::UpdateControlsFromWorker() {
  PostToUi([this] { UpdateControls(); });
}

void CDemoDlg::SaveSettingsFromWorker() {
  PostToUi([this] { settings_.Save(); });
}

// The change is copied and applied later on the user-interface thread, between its handlers. The
// caller cannot count on it being in settings_ when this returns.
void CDemoDlg::ChangeSettingsFromWorker(const std::function<void(DemoSettings&)>& change) {
  PostToUi([this, change] { change(settings_); });
}

// Not queued either, since the caller needs the answer. On Cancel both strings are left as they
// were.
bool CDemoDlg::ChooseInputFile(QString& path, QString& fileName) {
  CFileDialog dialog(TRUE, "bin", QString(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     "Bin Files (*.bin)|*.bin||", nullptr);
  if (dialog.DoModal() != IDOK) return false;
  path = dialog.GetPathName();
  fileName = dialog.GetFileName();
  return true;
}

// ---- rates, statistics and diagnostics ----

void CDemoDlg::ApplyBitRate() {
  ::ApplyBitRate(settings_);
}

// Returns S_FALSE, which is no error, when there is nothing to upload to: no graph, decoding, or a
// source without the board interface.
HRESULT CDemoDlg::UploadEncoderParams() {
  if (!graph_.Built() || settings_.mode == MODE_DECODE) return S_FALSE;
  CComPtr<ICaptureBoardSettings> board;
  if (IBaseFilter* source = graph_.Source()) {
    source->QueryInterface(IID_ICaptureBoardSettings, reinterpret_cast<void**>(&board));
  }
  // Comes before the check for a board, so the settings follow the bit rate even if nothing can be
  // sent.
  ApplyBitRate();
  if (!board) return S_FALSE;
  tCaptureBoardParms parms{};
  // The current block is read first, so that the bytes outside the two records go back to the
  // board unchanged.
  HRESULT hr = board->GetEncoderParams(&parms);
  if (FAILED(hr)) return hr;
  BYTE* bytes = reinterpret_cast<BYTE*>(&parms);
  // The records lie back to back from byte 1: with a record of n bytes, A takes bytes 1 to n and B
  // the next n. memcpy is used because these places need not be aligned.
  std::memcpy(bytes + 1, &settings_.recordA, sizeof settings_.recordA);
  std::memcpy(bytes + 1 + sizeof settings_.recordA, &settings_.recordB, sizeof settings_.recordB);
  hr = board->SetEncoderParams(&parms);
  if (SUCCEEDED(hr)) hr = board->GetEncoderParams(&parms);
  return hr;
}

void CDemoDlg::OnSetTargetBitRate() {
  if (!GetRate(&settings_.bitRate, &settings_.targetRatio)) return;
  // From here the bit rate sets the targets, until OnEncoderParams finds them changed by hand.
  settings_.useBitRate = true;
  UploadEncoderParams();
  SaveSettings();
}

// Chip 0 edits record A, any other value record B. With a graph built, both records are first read
// from the board, so the dialog starts from the values in use.
void CDemoDlg::OnEncoderParams(int chip) {
  if (graph_.Built() && settings_.mode != MODE_DECODE && graph_.Source()) {
    CComPtr<ICaptureBoardSettings> board;
    graph_.Source()->QueryInterface(IID_ICaptureBoardSettings, reinterpret_cast<void**>(&board));
    tCaptureBoardParms parms{};
    if (board && SUCCEEDED(board->GetEncoderParams(&parms))) {
      const BYTE* bytes = reinterpret_cast<const BYTE*>(&parms);
      // The same layout as in UploadEncoderParams; the two places have to change together.
      std::memcpy(&settings_.recordA, bytes + 1, sizeof settings_.recordA);
      std::memcpy(&settings_.recordB, bytes + 1 + sizeof settings_.recordA, sizeof settings_.recordB);
    }
  }
  tZtcKelEncoderType2Parms& record = chip == 0 ? settings_.recordA : settings_.recordB;
  // A copy, because the dialog edits the record in place and the comparison below needs the old
  // targets.
  const tZtcKelEncoderType2Parms before = record;
  GetEncoderParameters(&record);
  // Targets set by hand in the dialog take over from the bit rate.
  if (RateTarget(record) != RateTarget(before) || RateMode(record) != RateMode(before))
    settings_.useBitRate = false;
  SaveSettings();
  // Follows the check above, so that ApplyBitRate inside it already sees whether the bit rate
  // still counts.
  UploadEncoderParams();
  // A running graph has been given the values by the upload. An idle one is built anew with them.
  if (!worker_.Running()) RestartGraphWorker();
}

void CDemoDlg::OnRegisters(int chip) {
  const int mode = settings_.mode;
  if (graph_.Built()) {
    // In modes 1, 3 and 4 the board is the one that plays, at the end of the graph; otherwise it
    // is the source. OnHdmiDiag chooses the same way.
    if (mode == 1 || mode == 3 || mode == 4) {
      DoMem(FILTERTYPE_RENDER, CComPtr<IBaseFilter>(graph_.Sink()), chip);
    } else {
      DoMem(FILTERTYPE_CAPTURE, CComPtr<IBaseFilter>(graph_.Source()), chip);
    }
    return;
  }
  CComPtr<IBaseFilter> board;
  // Without a graph, a board is looked up just for this call, and CComPtr releases it on return.
  if (FAILED(graph_.FindBoard(KSCATEGORY_CAPTURE, &board))) {
    AfxMessageBox(kNoBoardText);
    return;
  }
  DoMem(FILTERTYPE_CAPTURE, board, chip);
}

// Looks at the render side in every mode, unlike OnRegisters.
void CDemoDlg::OnDecodeRegisters(int chip) {
  if (graph_.Built()) {
    DoMem(FILTERTYPE_RENDER, CComPtr<IBaseFilter>(graph_.Sink()), chip);
    return;
  }
  CComPtr<IBaseFilter> board;
  if (FAILED(graph_.FindBoard(KSCATEGORY_RENDER, &board))) {
    AfxMessageBox(kNoBoardText);
    return;
  }
  DoMem(FILTERTYPE_RENDER, board, chip);
}

void CDemoDlg::OnHdmiDiag() {
  const int mode = settings_.mode;
  if (graph_.Built()) {
    if (mode == 1 || mode == 3 || mode == 4) {
      DoI2C(FILTERTYPE_RENDER, CComPtr<IBaseFilter>(graph_.Sink()));
    } else {
      DoI2C(FILTERTYPE_CAPTURE, CComPtr<IBaseFilter>(graph_.Source()));
    }
    return;
  }
  CComPtr<IBaseFilter> board;
  if (FAILED(graph_.FindBoard(KSCATEGORY_CAPTURE, &board))) {
    AfxMessageBox(kNoBoardText);
    return;
  }
  DoI2C(FILTERTYPE_CAPTURE, board);
}

void CDemoDlg::OnFirmware() {
  FirmwareChange();
}

// Turns the graph's running totals into rates, once for each tick of the rate timer. Without a
// graph, or without the needed interface, the old texts stay.
void CDemoDlg::ShowRates() {
  if (!graph_.Built()) return;
  const int mode = settings_.mode;
  DWORD frames = 0;
  DWORD bytes = 0;
  if (mode == MODE_ENCODE_TO_FILE || mode == MODE_ENCODE_TO_NET || mode == MODE_DECODE) {
    // The counters are read from the file or network end of the graph: the source when decoding,
    // the sink when encoding.
    IBaseFilter* filter = mode == MODE_DECODE ? graph_.Source() : graph_.Sink();
    CComPtr<IStreamStatistics> statistics;
    if (!filter ||
        FAILED(filter->QueryInterface(IID_IStreamStatistics, reinterpret_cast<void**>(&statistics))) ||
        !statistics) {
      return;
    }
    statistics->GetFrameCount(&frames);
    statistics->GetByteCount(&bytes);
  } else if (mode == MODE_PASS_THROUGH) {
    CComPtr<IRenderBoardSettings> render;
    if (!graph_.Sink() ||
        FAILED(graph_.Sink()->QueryInterface(IID_IRenderBoardSettings, reinterpret_cast<void**>(&render))) ||
        !render) {
      return;
    }
    // In pass through no file or network filter counts, so the figures come from the render
    // board's queue.
    tQueueStats stats{};
    if (FAILED(render->GetQueueStats(&stats))) return;
    frames = stats.framesQueued;
    bytes = stats.bytesQueued;
  } else {
    return;
  }
  // Unsigned subtraction stays right when a counter wraps: from 4294967290 to 10 gives 16.
  const DWORD newFrames = frames - previousFrames_;
  const DWORD newBytes = bytes - previousBytes_;
  previousFrames_ = frames;
  previousBytes_ = bytes;
  const RateTexts texts = FormatRates(newFrames, newBytes, settings_.format, settings_.recordA.precision);
  SetText(IDC_THROUGHPUT, texts.throughput);
  SetText(IDC_COMPRESSION, texts.compression);
  SetText(IDC_FPS, texts.fps);
  // Tests the total and not the last step, so a stream that stalls after some data does not count.
  // The counter is set back by the next start.
  if (mode != MODE_DECODE && bytes == 0) {
    ++noDataCount_;
    // The third tick without a byte stops the graph.
    if (noDataCount_ > 2) {
      // Stops before the box opens. This also stops the rate timer, which could otherwise tick on
      // behind the box and raise it again.
      OnStartStop();
      AfxMessageBox("No data from ZTC740");
    }
  }
}
