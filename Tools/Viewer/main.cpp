// The viewer: opens one frame file named by its one argument. With a screen it shows the picture in a
// window; without one (off-screen platform) it writes the picture as "<file>.png" and a report
// "<file>.txt" (arguments, format, size, components) beside the file.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QSaveFile>
#include <QScrollArea>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Files/Paths.h"
#include "Tools/Viewer/FrameFileDecoder.h"
#include "Tools/Viewer/FramePicture.h"

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps its configuration until the process ends; that is not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
#endif

namespace {

QByteArray Report(int argc, char** argv, const viewer::DecodedFrame* frame, const std::string& error) {
  QByteArray text;
  text += "arguments: " + QByteArray::number(argc - 1) + "\n";
  for (int i = 1; i < argc; ++i) text += "argument " + QByteArray::number(i) + ": " + argv[i] + "\n";
  if (!frame) return text + "error: " + QByteArray::fromStdString(error) + "\n";
  text += "format: " + QByteArray::fromStdString(frame->format) + "\n";
  text += "width: " + QByteArray::number(frame->width) + "\n";
  text += "height: " + QByteArray::number(frame->height) + "\n";
  text += "components: " + QByteArray::number(static_cast<int>(frame->components.size())) + "\n";
  for (std::size_t c = 0; c < frame->components.size(); ++c) {
    const viewer::DecodedComponent& comp = frame->components[c];
    text += "component " + QByteArray::number(static_cast<int>(c)) + ": " + QByteArray::number(comp.width) +
            "x" + QByteArray::number(comp.height) + " dx " + QByteArray::number(comp.dx) + " dy " +
            QByteArray::number(comp.dy) + " precision " + QByteArray::number(comp.precision) + "\n";
  }
  return text;
}

// Written under a temporary name and renamed into place, so that a reader never sees half a file.
bool WriteWhole(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool SavePicture(const QString& path, const QImage& picture) {
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly) && picture.save(&file, "PNG") && file.commit();
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
  QApplication app(argc, argv);
  const bool headless =
      QGuiApplication::platformName() == "offscreen" || QGuiApplication::platformName() == "minimal";
  if (argc < 2) {
    if (!headless) QMessageBox::critical(nullptr, "kdu_show", "No file to show.");
    return 2;
  }
  const QString path = QString::fromStdString(ztc::files::NativePath(argv[1]).string());

  std::vector<std::uint8_t> bytes;
  std::string error;
  viewer::DecodedFrame frame;
  QFile input(path);
  bool decoded = false;
  if (input.open(QIODevice::ReadOnly)) {
    const QByteArray content = input.readAll();
    bytes.assign(content.begin(), content.end());
    decoded = viewer::DecodeFrameFile(bytes, frame, error);
  } else {
    error = "cannot open the file";
  }
  const QImage picture = decoded ? viewer::ToPicture(frame) : QImage();

  if (headless) {
    if (decoded) SavePicture(path + ".png", picture);
    WriteWhole(path + ".txt", Report(argc, argv, decoded ? &frame : nullptr, error));
    return decoded ? 0 : 1;
  }
  if (!decoded) {
    QMessageBox::critical(nullptr, "kdu_show", QString("%1: %2").arg(path, QString::fromStdString(error)));
    return 1;
  }
  QScrollArea window;
  auto* label = new QLabel;
  label->setPixmap(QPixmap::fromImage(picture));
  window.setWidget(label);
  window.setWindowTitle(QString("kdu_show - %1").arg(path));
  window.resize(std::min(picture.width() + 4, 1600), std::min(picture.height() + 4, 1000));
  window.show();
  return app.exec();
}
