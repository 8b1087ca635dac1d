#pragma once
// The open-file dialog for several source images. Under a test file dialog script one queued answer may
// name several files, one per line.

#include <QStringList>

class QWidget;

namespace brendavo {

// The chosen files in the order the dialog returns them; false when cancelled.
bool PickSourceFiles(QWidget* parent, QStringList& files);

}  // namespace brendavo
