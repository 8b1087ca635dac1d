#pragma once
// The open and save file dialog with the filter form "Text (*.txt)|*.txt|All (*.*)|*.*||". Tests queue the
// answers (ztc::ui::FileDialogScript); then no dialog is shown and each request is recorded.

#include <QString>

#include "Platform/Ui/WinUser.h"

class QWidget;

class CFileDialog {
 public:
  CFileDialog(BOOL bOpenFileDialog, const QString& defExt = QString(), const QString& fileName = QString(),
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const QString& filter = QString(),
              QWidget* parent = nullptr);

  // IDOK with a chosen file, IDCANCEL otherwise. From any thread: the dialog is shown on the user-interface
  // thread and the caller waits for it. An open dialog takes a name that does not exist yet unless the flags
  // hold OFN_FILEMUSTEXIST.
  INT_PTR DoModal();

  QString GetPathName() const { return path_; }  // full path of the chosen file
  QString GetFileName() const;                   // its name alone
  QString GetFileExt() const;                    // its extension without the dot

 private:
  INT_PTR ShowHere();  // on the user-interface thread

  BOOL open_;
  QString defExt_;
  QString fileName_;
  DWORD flags_;
  QString filter_;
  QWidget* parent_;
  QString path_;
};

namespace ztc::ui {

// The filter as the Qt file dialog takes it: "desc (patterns)" entries joined by ";;". A pattern "X.exe"
// also matches "X", since programs here have no extension.
QString QtFileFilter(const QString& filter);

}  // namespace ztc::ui
