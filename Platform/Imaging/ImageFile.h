#pragma once
// Reading an image file into memory, with the pixel format the file itself states.

#include <QImage>
#include <QString>

#include "Platform/Imaging/Gdiplus.h"

namespace ztc::imaging {

struct LoadedImage {
  QImage picture;  // null when the file could not be read
  Gdiplus::PixelFormat format = Gdiplus::PixelFormatUndefined;
};

// BMP (every bit count, palettes, either row order), JPEG, GIF (first frame) and PNG.
LoadedImage LoadImageFile(const QString& nativePath);

// The pixel format of a BMP from its header's bit count; undefined when the bytes are no BMP header.
Gdiplus::PixelFormat BmpPixelFormat(const QByteArray& header);

}  // namespace ztc::imaging
