/*
 * Decodes an image file into a 32-bit ARGB picture and reports separately how deep the pixels were
 * in the file. The depth is worked out before the conversion, since afterwards all pictures have
 * the same layout. For BMP it comes from the raw header, for the other formats from the decoded
 * picture.
 */
#include "Platform/Imaging/ImageFile.h"

#include <QFile>
#include <QImageReader>

namespace ztc::imaging {

namespace {

Gdiplus::PixelFormat FormatOfPicture(const QImage& picture, const QByteArray& fileFormat) {
  // GIF pixels are palette indices, so the depth is 8 whatever layout the decoder chose.
  if (fileFormat == "gif") return Gdiplus::PixelFormat8bppIndexed;
  switch (picture.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
      return Gdiplus::PixelFormat1bppIndexed;
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
      return Gdiplus::PixelFormat8bppIndexed;
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA64:
      return Gdiplus::PixelFormat32bppARGB;
    default:
      return Gdiplus::PixelFormat24bppRGB;
  }
}

}  // namespace

Gdiplus::PixelFormat BmpPixelFormat(const QByteArray& header) {
  // File header (14 bytes), then the information header: its size (4), width (4), height (4), planes (2),
  // bit count (2).
  if (header.size() < 30 || header[0] != 'B' || header[1] != 'M') return Gdiplus::PixelFormatUndefined;
  // The bit count is little-endian at 14 + 4 + 4 + 4 + 2 = 28. The casts stop a byte of 0x80 or
  // more from being sign-extended.
  const int bits = static_cast<unsigned char>(header[28]) | (static_cast<unsigned char>(header[29]) << 8);
  switch (bits) {
    case 1:
      return Gdiplus::PixelFormat1bppIndexed;
    case 4:
      return Gdiplus::PixelFormat4bppIndexed;
    case 8:
      return Gdiplus::PixelFormat8bppIndexed;
    case 16:
      return Gdiplus::PixelFormat16bppRGB555;
    case 24:
      return Gdiplus::PixelFormat24bppRGB;
    case 32:
      return Gdiplus::PixelFormat32bppRGB;
    default:
      return Gdiplus::PixelFormatUndefined;
  }
}

LoadedImage LoadImageFile(const QString& nativePath) {
  LoadedImage loaded;
  QFile file(nativePath);
  if (!file.open(QIODevice::ReadOnly)) return loaded;
  // Peeking leaves the read position at the start, so the reader still sees the whole file.
  const QByteArray header = file.peek(64);
  QImageReader reader(&file);
  reader.setDecideFormatFromContent(true);
  const QByteArray fileFormat = reader.format();
  QImage picture;
  if (!reader.read(&picture) || picture.isNull()) return loaded;
  Gdiplus::PixelFormat format = FormatOfPicture(picture, fileFormat);
  if (fileFormat == "bmp") {
    // The decoder may widen pixels, for example 4-bit ones to 8-bit indices, so the header
    // decides. A bit count outside the list makes the load fail although the picture was decoded.
    format = BmpPixelFormat(header);
    if (format == Gdiplus::PixelFormatUndefined) return loaded;
  }
  loaded.picture = picture.convertToFormat(QImage::Format_ARGB32);
  loaded.format = format;
  return loaded;
}

}  // namespace ztc::imaging
