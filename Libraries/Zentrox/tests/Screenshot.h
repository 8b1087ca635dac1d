#pragma once
// Saves a picture of a dialog into the build folder's screenshots (for a person to look at).

#include <QCoreApplication>
#include <QPixmap>
#include <QWidget>
#include <filesystem>

#include "Platform/Testing/TestEnvironment.h"

namespace zentrox::testing {

inline bool SaveScreenshot(QWidget& dialog, const char* name) {
  dialog.resize(dialog.sizeHint());
  dialog.show();
  QCoreApplication::processEvents();
  const QPixmap shot = dialog.grab();
  const std::filesystem::path file = ztc::testing::BinaryDir().parent_path() / "screenshots" / name;
  std::filesystem::create_directories(file.parent_path());
  return !shot.isNull() && shot.save(QString::fromStdString(file.string()));
}

}  // namespace zentrox::testing
