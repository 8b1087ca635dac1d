#include "Platform/DirectShow/Qt/QtVideoWindow.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "Platform/DirectShow/Qt/QtWindowHandles.h"
#include "Platform/Formats/FormatGuids.h"

namespace dshow::qt {

namespace {

BYTE Clamp(int value) {
  return static_cast<BYTE>(std::clamp(value, 0, 255));
}

// Fixed-point conversion: the factors are scaled by 256, 128 rounds, and the shift scales back.
// Luma 16 with neutral chroma 128 gives 128 >> 8 = 0, black; luma 235 gives (298 * 219 + 128) >> 8
// = 255, white. Values beyond the byte range are clamped, not wrapped.
QRgb YuvToRgb(int y, int u, int v) {
  int c = y - 16, d = u - 128, e = v - 128;
  return qRgb(Clamp((298 * c + 409 * e + 128) >> 8), Clamp((298 * c - 100 * d - 208 * e + 128) >> 8),
              Clamp((298 * c + 516 * d + 128) >> 8));
}

}  // namespace

QImage FrameToImage(const VideoFrame& frame) {
  const LONG w = frame.width;
  LONG h = frame.height;
  if (w <= 0 || h <= 0) return {};
  // A YUY2 sample may hold fewer lines than its format names (a decoded field one line short): the image
  // is the lines it holds.
  if (frame.subtype == MEDIASUBTYPE_YUY2)
    h = std::min<LONG>(h, frame.data.size() / (static_cast<size_t>(w) * 2));
  if (h <= 0) return {};
  const size_t pixels = static_cast<size_t>(w) * h;
  QImage image(w, h, QImage::Format_RGB32);
  const BYTE* d = frame.data.data();
  if (frame.subtype == MEDIASUBTYPE_YUY2) {
    for (LONG r = 0; r < h; ++r) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(r));
      const BYTE* in = d + static_cast<size_t>(r) * w * 2;
      for (LONG x = 0; x + 1 < w; x += 2) {
        line[x] = YuvToRgb(in[x * 2], in[x * 2 + 1], in[x * 2 + 3]);
        line[x + 1] = YuvToRgb(in[x * 2 + 2], in[x * 2 + 1], in[x * 2 + 3]);
      }
    }
  } else if (frame.subtype == MEDIASUBTYPE_IYUV && frame.data.size() >= pixels * 3 / 2) {
    const BYTE* u = d + pixels;
    const BYTE* v = u + pixels / 4;
    for (LONG r = 0; r < h; ++r) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(r));
      for (LONG x = 0; x < w; ++x) {
        size_t chroma = static_cast<size_t>(r / 2) * (w / 2) + x / 2;
        line[x] = YuvToRgb(d[static_cast<size_t>(r) * w + x], u[chroma], v[chroma]);
      }
    }
  } else if ((frame.subtype == MEDIASUBTYPE_RGB24 && frame.data.size() >= pixels * 3) ||
             (frame.subtype == MEDIASUBTYPE_RGB32 && frame.data.size() >= pixels * 4)) {
    const int bytes = frame.subtype == MEDIASUBTYPE_RGB24 ? 3 : 4;
    const size_t stride = (static_cast<size_t>(w) * bytes + 3) / 4 * 4;
    for (LONG r = 0; r < h; ++r) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(h - 1 - r));  // bottom-up
      const BYTE* in = d + std::min(stride * r, frame.data.size() - static_cast<size_t>(w) * bytes);
      for (LONG x = 0; x < w; ++x) line[x] = qRgb(in[x * bytes + 2], in[x * bytes + 1], in[x * bytes]);
    }
  } else {
    return {};
  }
  return image;
}

VideoWidget::VideoWidget() {
  // The paint handler fills the whole rectangle itself, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
}

QImage VideoWidget::CurrentImage() const {
  QMutexLocker lock(&m_lock);
  return m_image;
}

void VideoWidget::SetImage(QImage image) {
  {
    QMutexLocker lock(&m_lock);
    m_image = std::move(image);
  }
  // Widgets may be repainted only from the GUI thread, so the update is queued to the widget's own
  // thread.
  QMetaObject::invokeMethod(
      this, [this] { update(); }, Qt::QueuedConnection);
}

void VideoWidget::SetMessageDrain(QWidget* drain) {
  m_drain = drain;
}

bool VideoWidget::ForwardToDrain(QEvent* event) {
  // As a child the owner gets the input anyway; as a window of its own (full screen) it goes to the drain.
  if (!isWindow() || m_drain == nullptr) return false;
  QCoreApplication::sendEvent(m_drain, event);
  return true;
}

void VideoWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!ForwardToDrain(event)) QWidget::mouseDoubleClickEvent(event);
}

void VideoWidget::keyPressEvent(QKeyEvent* event) {
  if (!ForwardToDrain(event)) QWidget::keyPressEvent(event);
}

void VideoWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  // Drawing from a local copy keeps the lock short; QImage shares its pixels, so the copy is
  // cheap.
  QImage image = CurrentImage();
  if (!image.isNull()) painter.drawImage(rect(), image);
}

QtVideoWindowSurface::QtVideoWindowSurface() : m_widget(new VideoWidget) {
  m_widget->setWindowTitle(QStringLiteral("ActiveMovie Window"));
}

QtVideoWindowSurface::~QtVideoWindowSurface() {
  // The widget may hold queued repaints; let the GUI thread delete it.
  m_widget->deleteLater();
}

void QtVideoWindowSurface::SetOwner(OAHWND owner, LONG style) {
  QWidget* previous = m_owner;
  m_owner = FromOaHwnd(owner);
  const bool visible = m_widget->isVisible();
  if (m_owner != nullptr && (style & WS_CHILD)) {
    m_widget->setParent(m_owner, Qt::Widget);
  } else {
    m_widget->setParent(nullptr, Qt::Window);
  }
  // A window taken from its owner is hidden rather than left on the desktop with its last frame.
  if (m_owner != nullptr || (visible && previous == nullptr)) m_widget->show();
}

void QtVideoWindowSurface::SetMessageDrain(OAHWND drain) {
  m_widget->SetMessageDrain(FromOaHwnd(drain));
}

void QtVideoWindowSurface::SetPosition(LONG left, LONG top, LONG width, LONG height) {
  m_windowed = QRect(left, top, width, height);
  // In full screen the rectangle is only remembered, and applied on the return to windowed mode.
  if (!m_widget->isFullScreen()) m_widget->setGeometry(m_windowed);
}

void QtVideoWindowSurface::SetVisible(bool visible) {
  m_widget->setVisible(visible);
}

void QtVideoWindowSurface::SetFullScreen(bool fullScreen) {
  if (fullScreen) {
    // A window of its own for the time, kept a descendant of the owner: a modal owner does not block it
    // and the window manager keeps it in front of the owner.
    m_widget->setParent(m_owner, Qt::Window);
    m_widget->showFullScreen();
    m_widget->raise();
    m_widget->activateWindow();
  } else {
    m_widget->showNormal();
    if (m_owner != nullptr) m_widget->setParent(m_owner, Qt::Widget);
    m_widget->setGeometry(m_windowed);
    m_widget->show();
    if (m_owner != nullptr) m_owner->window()->activateWindow();
  }
}

void QtVideoWindowSurface::BringToFront(bool focus) {
  m_widget->raise();
  if (focus && m_widget->isWindow()) m_widget->activateWindow();
}

void QtVideoWindowSurface::ShowFrame(const VideoFrame& frame) {
  m_widget->SetImage(FrameToImage(frame));
}

void InstallVideoWindow() {
  SetVideoWindowFactory(
      []() -> std::unique_ptr<VideoWindowSurface> { return std::make_unique<QtVideoWindowSurface>(); });
}

}  // namespace dshow::qt
