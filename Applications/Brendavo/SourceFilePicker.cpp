/*
 * Builds one dialog request and answers it either from the active script or from the Qt dialog, so
 * both routes share the filter string and both report an empty selection as false.
 */
#include "Applications/Brendavo/SourceFilePicker.h"

#include <QFileDialog>

#include "Platform/Ui/FileDialog.h"
#include "Platform/Ui/FileDialogScript.h"

namespace brendavo {

namespace {
constexpr DWORD kAllowMultiSelect = 0x00000200;
const char* const kFilter = "Bmp Files (*.bmp)|*.bmp|JPEG Files (*.jpg)|*.jpg|GIFs (*.gif)|*.gif||";
}  // namespace

bool PickSourceFiles(QWidget* parent, QStringList& files) {
  ztc::ui::FileDialogRequest request;
  request.open = true;
  request.defExt = "bmp";
  request.flags = OFN_HIDEREADONLY | kAllowMultiSelect;
  request.filter = kFilter;
  if (ztc::ui::FileDialogScript* script = ztc::ui::ActiveFileDialogScript()) {
    QString answer;
    // A scripted cancel returns before the assignment and leaves the caller's list as it was,
    // whereas a cancelled Qt dialog empties it.
    if (!script->Answer(request, answer)) return false;
    files = answer.split('\n', Qt::SkipEmptyParts);
    return !files.isEmpty();
  }
  files = QFileDialog::getOpenFileNames(parent, QString(), QString(), ztc::ui::QtFileFilter(kFilter));
  return !files.isEmpty();
}

}  // namespace brendavo
