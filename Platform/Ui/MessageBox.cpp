/*
 * Turns Windows-style message box calls into Qt dialogs and the pressed button back into a Windows
 * answer id. AfxMessageBox and the installed presenter both end in MessageBox, which has ShowHere
 * run on the user-interface thread. ShowHere asks the active script first, then falls back to
 * standard error, and opens a real QMessageBox last. The script is found through one process-wide
 * pointer and used after scriptMutex is released, so a script must outlive the boxes it answers.
 */
#include "Platform/Ui/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <mutex>

#include "Platform/Ui/MessageBoxScript.h"
#include "Platform/Ui/UiThread.h"

namespace ztc::ui {
namespace {

std::mutex scriptMutex;  // guards activeScript; leaf lock

MessageBoxScript* activeScript = nullptr;

MessageBoxScript* ActiveScript() {
  std::lock_guard lock(scriptMutex);
  return activeScript;
}

// The mask drops the icon bits: MB_YESNO | MB_ICONQUESTION is 0x24, which gives 0x04 here and 0x20
// in IconFor.
QMessageBox::StandardButtons ButtonsFor(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_ABORTRETRYIGNORE:
      return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case MB_YESNOCANCEL:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MB_YESNO:
      return QMessageBox::Yes | QMessageBox::No;
    case MB_RETRYCANCEL:
      return QMessageBox::Retry | QMessageBox::Cancel;
    default:
      return QMessageBox::Ok;
  }
}

QMessageBox::Icon IconFor(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
      return QMessageBox::Warning;
    case MB_ICONASTERISK:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

int AnswerFor(int button, UINT type) {
  switch (button) {
    case QMessageBox::Ok:
      return IDOK;
    case QMessageBox::Cancel:
      return IDCANCEL;
    case QMessageBox::Abort:
      return IDABORT;
    case QMessageBox::Retry:
      return IDRETRY;
    case QMessageBox::Ignore:
      return IDIGNORE;
    case QMessageBox::Yes:
      return IDYES;
    case QMessageBox::No:
      return IDNO;
    default:  // closed without a button
      // Differs from DefaultAnswer: for MB_YESNO this gives IDCANCEL, not IDYES.
      return (type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
  }
}

// Runs on the user-interface thread (or on the only thread when there is no application).
int ShowHere(QWidget* owner, const QString& text, const QString& caption, UINT type) {
  const MessageBoxCall call{caption, text, type, IsUiThread()};
  if (MessageBoxScript* script = ActiveScript()) return script->Answer(call);
  // The cast also yields null for a plain QCoreApplication, which cannot show widgets.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    return DefaultAnswer(type);
  }
  QMessageBox box(IconFor(type), caption, text, ButtonsFor(type), owner);
  return AnswerFor(box.exec(), type);
}

}  // namespace

void InstallMessageBoxPresenter() {
  SetMessageBoxPresenter([](std::u16string_view text, std::u16string_view caption, UINT type) {
    // The views carry no terminating null, so their sizes are passed along.
    return MessageBox(nullptr, QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())),
                      QString::fromUtf16(caption.data(), static_cast<qsizetype>(caption.size())), type);
  });
}

MessageBoxScript::MessageBoxScript() {
  std::lock_guard lock(scriptMutex);
  activeScript = this;
}

MessageBoxScript::~MessageBoxScript() {
  std::lock_guard lock(scriptMutex);
  // A script made later may have taken the place and then stays active. Destroying that one leaves
  // null; the earlier script does not come back.
  if (activeScript == this) activeScript = nullptr;
}

void MessageBoxScript::QueueAnswer(int answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(answer);
}

std::vector<MessageBoxCall> MessageBoxScript::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<QString> MessageBoxScript::Texts() const {
  std::lock_guard lock(mutex_);
  std::vector<QString> texts;
  for (const MessageBoxCall& call : calls_) texts.push_back(call.text);
  return texts;
}

void MessageBoxScript::Clear() {
  std::lock_guard lock(mutex_);
  // Prepared answers stay queued; just the record is emptied.
  calls_.clear();
}

int MessageBoxScript::Answer(const MessageBoxCall& call) {
  std::lock_guard lock(mutex_);
  // Recorded before an answer is chosen, so boxes that get the default answer show up in Calls
  // too.
  calls_.push_back(call);
  if (answers_.empty()) return DefaultAnswer(call.type);
  const int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

}  // namespace ztc::ui

int MessageBox(QWidget* owner, const QString& text, const QString& caption, UINT type) {
  int answer = ztc::ui::DefaultAnswer(type);
  // Capturing by reference works because RunOnUiThread returns after the call has run.
  ztc::ui::RunOnUiThread([&] { answer = ztc::ui::ShowHere(owner, text, caption, type); });
  return answer;
}

int AfxMessageBox(const QString& text, UINT type) {
  return MessageBox(nullptr, text, QCoreApplication::applicationName(), type);
}
