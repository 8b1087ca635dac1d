#pragma once
// The video renderer's window in the Qt user interface: a widget that shows the newest frame scaled to its
// size, embedded as a child of its owner or a top-level window of its own, and full screen on request.

#include <QImage>
#include <QMutex>
#include <QPointer>
#include <QWidget>

#include "Platform/DirectShow/VideoWindowSurface.h"

namespace dshow::qt {

// Makes every video renderer created from now on show its frames in a Qt window. Call on the GUI thread
// after the QApplication exists.
void InstallVideoWindow();

// A frame as an image: YUY2 and IYUV converted to RGB, RGB24 and RGB32 (bottom-up rows) copied.
QImage FrameToImage(const VideoFrame& frame);

class VideoWidget : public QWidget {
 public:
  VideoWidget();
  QImage CurrentImage() const;
  void SetImage(QImage image);  // any thread
  // The window that gets the double-clicks and keys while the widget is a window of its own.
  void SetMessageDrain(QWidget* drain);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool ForwardToDrain(QEvent* event);

  mutable QMutex m_lock;
  QImage m_image;
  QPointer<QWidget> m_drain;
};

class QtVideoWindowSurface : public VideoWindowSurface {
 public:
  QtVideoWindowSurface();
  ~QtVideoWindowSurface() override;
  void SetOwner(OAHWND owner, LONG style) override;
  void SetMessageDrain(OAHWND drain) override;
  void SetPosition(LONG left, LONG top, LONG width, LONG height) override;
  void SetVisible(bool visible) override;
  void SetFullScreen(bool fullScreen) override;
  void BringToFront(bool focus) override;
  void ShowFrame(const VideoFrame& frame) override;
  VideoWidget* Widget() const { return m_widget; }

 private:
  VideoWidget* m_widget;  // owned, deleted on the GUI thread
  QWidget* m_owner = nullptr;
  QRect m_windowed;
};

}  // namespace dshow::qt
