/*
 * Turns one still image into a raw sample record and writes that record once per frame. There is
 * no return value: a rejected image closes the file, and the caller detects the rejection by that.
 */
#include "Applications/Brendavo/ImageConversion.h"

#include <memory>
#include <span>

#include "Applications/Brendavo/SourceSamples.h"
#include "Platform/Imaging/Gdiplus.h"
#include "Platform/Ui/MessageBox.h"

namespace brendavo {

void ConvertImage(SourceFile* file, int depthIndex, int packingIndex, const QString& imagePath, int frames,
                  BYTE& videoMode) {
  const std::u16string wide = imagePath.toStdU16String();
  auto image = std::make_unique<Gdiplus::Bitmap>(wide.c_str());
  if (file == nullptr || !file->IsOpen()) return;

  const UINT width = image->GetWidth();
  const UINT height = image->GetHeight();
  if (width % 2 != 0) {
    AfxMessageBox("Width must be an even number");
    file->Close();
    return;
  }
  // Set before the depth check, so an image refused below has already changed the caller's mode.
  videoMode = VideoModeForWidth(width);
  if (Gdiplus::GetPixelFormatSize(image->GetPixelFormat()) < 8) {
    AfxMessageBox("Source image must be at least 8-bits per pixel");
    file->Close();
    return;
  }

  // The record is built once through this pixel callback and reused for all frames.
  const std::vector<BYTE> record = BuildSourceRecord(
      width, height, depthIndex, packingIndex, [&](UINT x, UINT y, BYTE& r, BYTE& g, BYTE& b) {
        Gdiplus::Color color;
        image->GetPixel(static_cast<INT>(x), static_cast<INT>(y), &color);
        r = color.GetR();
        g = color.GetG();
        b = color.GetB();
      });
  // The last kRecordSpare bytes of the buffer are not part of the record on disk.
  const std::span<const BYTE> whole(record.data(), record.size() - kRecordSpare);
  for (int i = 0; i < frames; ++i) file->Write(whole);
}

}  // namespace brendavo
