#pragma once
// The still-image classes of the dialog programs, in the shape the programs call them: start-up and
// shut-down, images loaded from BMP, JPEG, GIF and PNG files, pixels as ARGB, the encoder list and saving
// as JPEG with a quality, and stretched drawing into a pane. Images live in memory; a failed load gives an
// empty image (0 x 0, 0 bits per pixel) with a status, never an exception.

#include <QImage>
#include <QString>

#include "Platform/Base/WinTypes.h"
#include "Platform/Com/Guid.h"

class QPainter;

namespace Gdiplus {

enum Status {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  Win32Error = 7,
  FileNotFound = 10,
  AccessDenied = 12,
  UnknownImageFormat = 13,
};

struct GdiplusStartupInput {
  UINT GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  BOOL SuppressBackgroundThread = FALSE;
  BOOL SuppressExternalCodecs = FALSE;
};

// Nothing to start here; the token only pairs the calls.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, void* output);
void GdiplusShutdown(ULONG_PTR token);

// Pixel formats carry their bits per pixel in bits 8 to 15.
using PixelFormat = INT;
inline constexpr PixelFormat PixelFormatUndefined = 0;
inline constexpr PixelFormat PixelFormat1bppIndexed = (1 << 8) | 1;
inline constexpr PixelFormat PixelFormat4bppIndexed = (4 << 8) | 2;
inline constexpr PixelFormat PixelFormat8bppIndexed = (8 << 8) | 3;
inline constexpr PixelFormat PixelFormat16bppRGB555 = (16 << 8) | 4;
inline constexpr PixelFormat PixelFormat24bppRGB = (24 << 8) | 5;
inline constexpr PixelFormat PixelFormat32bppRGB = (32 << 8) | 6;
inline constexpr PixelFormat PixelFormat32bppARGB = (32 << 8) | 7;
inline UINT GetPixelFormatSize(PixelFormat format) {
  return (static_cast<UINT>(format) >> 8) & 0xFF;
}

using ARGB = DWORD;

class Color {
 public:
  Color() = default;
  explicit Color(ARGB argb) : argb_(argb) {}
  ARGB GetValue() const { return argb_; }
  BYTE GetA() const { return static_cast<BYTE>(argb_ >> 24); }
  BYTE GetR() const { return static_cast<BYTE>(argb_ >> 16); }
  BYTE GetG() const { return static_cast<BYTE>(argb_ >> 8); }
  BYTE GetB() const { return static_cast<BYTE>(argb_); }

 private:
  ARGB argb_ = 0;
};

struct Rect {
  INT X = 0;
  INT Y = 0;
  INT Width = 0;
  INT Height = 0;
  Rect() = default;
  Rect(INT x, INT y, INT width, INT height) : X(x), Y(y), Width(width), Height(height) {}
};

enum Unit { UnitPixel = 2 };
enum InterpolationMode { InterpolationModeDefault = 0, InterpolationModeNearestNeighbor = 5 };

// One entry of the encoder list; the texts are owned by the list.
struct ImageCodecInfo {
  CLSID Clsid;
  GUID FormatID;
  const WCHAR* CodecName;
  const WCHAR* FormatDescription;
  const WCHAR* FilenameExtension;
  const WCHAR* MimeType;
};

// Fills the number of encoders and the bytes GetImageEncoders needs.
Status GetImageEncodersSize(UINT* numEncoders, UINT* size);
// Copies the encoder list into a buffer of size bytes.
Status GetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders);

extern const GUID EncoderQuality;
inline constexpr ULONG EncoderParameterValueTypeLong = 4;

struct EncoderParameter {
  GUID Guid;
  ULONG NumberOfValues;
  ULONG Type;
  void* Value;
};

struct EncoderParameters {
  UINT Count;
  EncoderParameter Parameter[1];
};

class Image {
 public:
  // Loads the file (a Windows or a native path); an unreadable file gives an empty image.
  explicit Image(const WCHAR* filename);
  virtual ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  UINT GetWidth() const;
  UINT GetHeight() const;
  PixelFormat GetPixelFormat() const { return pixelFormat_; }
  Status GetLastStatus() const { return status_; }

  // Saves with the encoder of that class id; parameters null for the encoder's default quality. A path
  // that names the file this image was loaded from is refused (the loaded file stays in use).
  Status Save(const WCHAR* filename, const CLSID* encoder, const EncoderParameters* parameters = nullptr);

  const QImage& Picture() const { return picture_; }

 protected:
  QImage picture_;
  PixelFormat pixelFormat_ = PixelFormatUndefined;
  Status status_ = Ok;
  QString loadedFrom_;
};

class Bitmap : public Image {
 public:
  explicit Bitmap(const WCHAR* filename) : Image(filename) {}
  Status GetPixel(INT x, INT y, Color* color) const;
};

// Drawing into a pane through the pane's painter.
class Graphics {
 public:
  explicit Graphics(QPainter* painter) : painter_(painter) {}
  Status SetInterpolationMode(InterpolationMode mode);
  // Draws the source rectangle of the image (in its pixels) stretched into the destination rectangle.
  Status DrawImage(const Image* image, const Rect& destination, INT srcX, INT srcY, INT srcWidth,
                   INT srcHeight, Unit srcUnit);

 private:
  QPainter* painter_;
  InterpolationMode mode_ = InterpolationModeDefault;
};

}  // namespace Gdiplus
