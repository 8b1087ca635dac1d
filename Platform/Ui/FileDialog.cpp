#include "Platform/Ui/FileDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include "Platform/Ui/FileDialogScript.h"
#include "Platform/Ui/UiThread.h"

namespace ztc::ui {
namespace {

std::mutex scriptMutex;  // guards activeScript; leaf lock
FileDialogScript* activeScript = nullptr;

}  // namespace

// The lock covers only the read of the pointer, so the script must outlive whatever the caller
// does with it.
FileDialogScript* ActiveFileDialogScript() {
  std::lock_guard lock(scriptMutex);
  return activeScript;
}

FileDialogScript::FileDialogScript() {
  std::lock_guard lock(scriptMutex);
  activeScript = this;
}

FileDialogScript::~FileDialogScript() {
  std::lock_guard lock(scriptMutex);
  // A newer script may have taken over; its registration must survive the end of an older one.
  if (activeScript == this) activeScript = nullptr;
}

void FileDialogScript::QueueFileName(const QString& path) {
  std::lock_guard lock(mutex_);
  answers_.emplace_back(true, path);
}

void FileDialogScript::QueueCancel() {
  std::lock_guard lock(mutex_);
  answers_.emplace_back(false, QString());
}

std::vector<FileDialogRequest> FileDialogScript::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool FileDialogScript::Answer(const FileDialogRequest& request, QString& path) {
  std::lock_guard lock(mutex_);
  // Recorded before the queue is checked, so a request that finds no answer still shows up in
  // Requests().
  requests_.push_back(request);
  if (answers_.empty()) return false;
  const auto [ok, answer] = answers_.front();
  answers_.pop_front();
  path = answer;
  return ok;
}

QString QtFileFilter(const QString& filter) {
  QStringList parts = filter.split('|');
  QStringList entries;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    if (description.isEmpty()) break;  // the closing "||"
    QStringList given;
    for (const QString& pattern : parts[i + 1].split(';', Qt::SkipEmptyParts)) given << pattern.trimmed();
    // A description that already shows its patterns, "Bin Files (*.bin)", keeps them once: the toolkit
    // reads the patterns from the last parentheses.
    const QString shown = QString("(%1)").arg(given.join(';'));
    const QString shownSpaced = QString("(%1)").arg(given.join(' '));
    if (description.endsWith(shown) || description.endsWith(shownSpaced)) {
      description.chop(shown.size());
      description = description.trimmed();
    }
    QStringList patterns;
    for (const QString& pattern : given) {
      patterns << pattern;
      if (pattern.endsWith(".exe", Qt::CaseInsensitive)) patterns << pattern.chopped(4);
    }
    entries << QString("%1 (%2)").arg(description, patterns.join(' '));
  }
  return entries.join(";;");
}

}  // namespace ztc::ui

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const QString& defExt, const QString& fileName, DWORD flags,
                         const QString& filter, QWidget* parent)
    : open_(bOpenFileDialog),
      defExt_(defExt),
      fileName_(fileName),
      flags_(flags),
      filter_(filter),
      parent_(parent) {}

INT_PTR CFileDialog::DoModal() {
  INT_PTR result = IDCANCEL;
  ztc::ui::RunOnUiThread([this, &result] { result = ShowHere(); });
  return result;
}

INT_PTR CFileDialog::ShowHere() {
  if (ztc::ui::FileDialogScript* script = ztc::ui::ActiveFileDialogScript()) {
    QString path;
    if (!script->Answer({open_ != FALSE, defExt_, fileName_, flags_, filter_, ztc::ui::IsUiThread()}, path))
      return IDCANCEL;
    path_ = path;
    return IDOK;
  }
  QFileDialog dialog(parent_);
  dialog.setAcceptMode(open_ ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  // An open dialog holds the user to existing files only when its flags say so; else a new name may be typed.
  dialog.setFileMode(open_ && (flags_ & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                           : QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !(flags_ & OFN_OVERWRITEPROMPT));
  if (!filter_.isEmpty()) dialog.setNameFilter(ztc::ui::QtFileFilter(filter_));
  if (!defExt_.isEmpty()) dialog.setDefaultSuffix(defExt_);
  if (!fileName_.isEmpty()) dialog.selectFile(fileName_);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return IDCANCEL;
  path_ = dialog.selectedFiles().front();
  return IDOK;
}

QString CFileDialog::GetFileName() const {
  // A native path (from the root) separates by '/' only; a Windows path by either.
  const qsizetype slash = path_.startsWith('/') ? path_.lastIndexOf('/')
                                                : std::max(path_.lastIndexOf('/'), path_.lastIndexOf('\\'));
  // With no separator slash is -1 and the whole path is returned; "C:\dir\a.txt" has its last one
  // at 6 and gives "a.txt".
  return path_.mid(slash + 1);
}

QString CFileDialog::GetFileExt() const {
  // Starting from the bare name keeps a dot in a folder name from counting. Only the last dot
  // matters: "a.tar.gz" gives "gz".
  const QString name = GetFileName();
  const qsizetype dot = name.lastIndexOf('.');
  return dot < 0 ? QString() : name.mid(dot + 1);
}
