/*
 * Turns a file into an in-memory picture when an Image is constructed, then serves sizes, pixels,
 * drawing and JPEG saving from that picture without reading the file again. A null picture marks a
 * failed load, and the later calls test for it rather than for the status. File names pass through
 * NativeName before use, and their canonical form, kept from the load, lets Save recognise its own
 * source. Callers find the encoder's class id by asking for the list's size, then for the list.
 */
#include "Platform/Imaging/Gdiplus.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <cstring>

#include "Platform/Files/Paths.h"
#include "Platform/Imaging/ImageFile.h"

namespace Gdiplus {

namespace {

// The JPEG encoder's class id.
constexpr CLSID kJpegEncoder = {0x7A6E1C01, 0x5D2B, 0x4E11, {0x9B, 0x40, 0x3C, 0x71, 0x0A, 0x5E, 0x11, 0x01}};
// The JPEG file format.
constexpr GUID kJpegFormat = {0x7A6E1C02, 0x5D2B, 0x4E11, {0x9B, 0x40, 0x3C, 0x71, 0x0A, 0x5E, 0x11, 0x02}};
constexpr int kDefaultJpegQuality = 75;

const ImageCodecInfo kEncoders[] = {
    {kJpegEncoder, kJpegFormat, u"Built-in JPEG Codec", u"JPEG", u"*.JPG;*.JPEG;*.JPE;*.JFIF", u"image/jpeg"},
};
constexpr UINT kEncoderCount = sizeof kEncoders / sizeof kEncoders[0];

// A null name gives an empty string, which the callers turn into their own error: FileNotFound on
// load, InvalidParameter on save.
QString NativeName(const WCHAR* filename) {
  if (!filename) return {};
  const QString windowsPath = QString::fromUtf16(filename);
  return QString::fromStdString(ztc::files::NativePath(windowsPath.toStdString()).string());
}

// QFileInfo gives an empty canonical path for a file that does not exist, as a new save target
// usually does not; the absolute path then stands in, so there is still a name to compare.
QString CanonicalName(const QString& nativePath) {
  const QFileInfo info(nativePath);
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

}  // namespace

const GUID EncoderQuality = {0x7A6E1C10, 0x5D2B, 0x4E11, {0x9B, 0x40, 0x3C, 0x71, 0x0A, 0x5E, 0x11, 0x10}};

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, void*) {
  if (!token || !input || input->GdiplusVersion != 1) return InvalidParameter;
  *token = 1;
  return Ok;
}

void GdiplusShutdown(ULONG_PTR) {}

Status GetImageEncodersSize(UINT* numEncoders, UINT* size) {
  if (!numEncoders || !size) return InvalidParameter;
  *numEncoders = kEncoderCount;
  *size = kEncoderCount * sizeof(ImageCodecInfo);
  return Ok;
}

Status GetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders) {
  // The count must match exactly, while the buffer may be larger than needed.
  if (!encoders || numEncoders != kEncoderCount || size < kEncoderCount * sizeof(ImageCodecInfo)) {
    return InvalidParameter;
  }
  // This copies the text pointers, not the texts; they point to string literals, so they stay
  // valid after the caller's buffer is gone.
  std::memcpy(encoders, kEncoders, sizeof kEncoders);
  return Ok;
}

Image::Image(const WCHAR* filename) {
  const QString path = NativeName(filename);
  // Testing for existence first keeps a missing file (FileNotFound) apart from one that is there
  // but cannot be decoded (UnknownImageFormat).
  if (path.isEmpty() || !QFileInfo::exists(path)) {
    status_ = FileNotFound;
    return;
  }
  ztc::imaging::LoadedImage loaded = ztc::imaging::LoadImageFile(path);
  if (loaded.picture.isNull()) {
    status_ = UnknownImageFormat;
    return;
  }
  picture_ = std::move(loaded.picture);
  pixelFormat_ = loaded.format;
  loadedFrom_ = CanonicalName(path);
}

Image::~Image() = default;

UINT Image::GetWidth() const {
  return picture_.isNull() ? 0 : static_cast<UINT>(picture_.width());
}
UINT Image::GetHeight() const {
  return picture_.isNull() ? 0 : static_cast<UINT>(picture_.height());
}

// Each exit stores its result in status_, so after a save GetLastStatus tells about the save and
// no longer about the load. The picture itself is not changed.
Status Image::Save(const WCHAR* filename, const CLSID* encoder, const EncoderParameters* parameters) {
  if (picture_.isNull()) return status_ = InvalidParameter;
  if (!encoder || !IsEqualCLSID(*encoder, kJpegEncoder)) return status_ = InvalidParameter;
  int quality = kDefaultJpegQuality;
  if (parameters) {
    for (UINT i = 0; i < parameters->Count; ++i) {
      const EncoderParameter& parameter = parameters->Parameter[i];
      // Parameters with another id are skipped; if quality is given twice, the last value counts.
      if (parameter.Guid != EncoderQuality) continue;
      if (parameter.Type != EncoderParameterValueTypeLong || parameter.NumberOfValues != 1 ||
          !parameter.Value) {
        return status_ = InvalidParameter;
      }
      const ULONG value = *static_cast<const ULONG*>(parameter.Value);
      // 0 to 100 is accepted; 101 is refused, not clamped.
      if (value > 100) return status_ = InvalidParameter;
      quality = static_cast<int>(value);
    }
  }
  const QString path = NativeName(filename);
  if (path.isEmpty()) return status_ = InvalidParameter;
  // The file an image came from stays in use while the image lives.
  if (CanonicalName(path) == loadedFrom_) return status_ = Win32Error;
  QImageWriter writer(path, "jpeg");
  writer.setQuality(quality);
  // JPEG has no alpha channel, so the picture is reduced to plain RGB before encoding.
  if (!writer.write(picture_.convertToFormat(QImage::Format_RGB32))) return status_ = Win32Error;
  return status_ = Ok;
}

// On failure the caller's colour is left untouched and, unlike in Save, status_ does not change.
Status Bitmap::GetPixel(INT x, INT y, Color* color) const {
  if (!color || picture_.isNull() || x < 0 || y < 0 || x >= picture_.width() || y >= picture_.height()) {
    return InvalidParameter;
  }
  *color = Color(static_cast<ARGB>(picture_.pixel(x, y)));
  return Ok;
}

Status Graphics::SetInterpolationMode(InterpolationMode mode) {
  mode_ = mode;
  return Ok;
}

Status Graphics::DrawImage(const Image* image, const Rect& destination, INT srcX, INT srcY, INT srcWidth,
                           INT srcHeight, Unit srcUnit) {
  if (!painter_ || !image || srcUnit != UnitPixel) return InvalidParameter;
  if (image->Picture().isNull()) return InvalidParameter;
  // The painter belongs to the caller; saving and restoring its state keeps the render hint from
  // leaking into later drawing.
  painter_->save();
  painter_->setRenderHint(QPainter::SmoothPixmapTransform, mode_ != InterpolationModeNearestNeighbor);
  painter_->drawImage(QRect(destination.X, destination.Y, destination.Width, destination.Height),
                      image->Picture(), QRect(srcX, srcY, srcWidth, srcHeight));
  painter_->restore();
  return Ok;
}

}  // namespace Gdiplus
