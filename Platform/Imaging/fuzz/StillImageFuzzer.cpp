// Still images from outside (the pictures that the source creator and the comparison program load): any bytes
// in a BMP, JPEG or GIF file load through the imaging layer without harm, and a loaded image reads whole.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Platform/Imaging/Gdiplus.h"

namespace {

// One file per fuzzing process, removed when it ends.
const std::string& InputFile() {
  static const std::string path = [] {
    char pattern[] = "/tmp/ztc-still-image-XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd < 0) std::abort();
    ::close(fd);
    return std::string(pattern);
  }();
  static const bool removedAtExit = std::atexit([] { ::unlink(InputFile().c_str()); }) == 0;
  (void)removedAtExit;
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = InputFile();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);

  const std::u16string wide(path.begin(), path.end());
  Gdiplus::Bitmap bitmap(wide.c_str());
  const UINT width = bitmap.GetWidth(), height = bitmap.GetHeight();
  if ((width == 0) != (height == 0)) std::abort();
  if (width == 0) {
    if (bitmap.GetLastStatus() == Gdiplus::Ok) std::abort();  // a failed load must say so
    return 0;
  }
  if (bitmap.GetPixelFormat() == Gdiplus::PixelFormatUndefined) std::abort();
  // Every row, and the edges, as the programs read them.
  Gdiplus::Color color;
  for (UINT y = 0; y < height; ++y) {
    for (UINT x : {0u, width / 2, width - 1}) {
      if (bitmap.GetPixel(static_cast<INT>(x), static_cast<INT>(y), &color) != Gdiplus::Ok) std::abort();
    }
  }
  if (bitmap.GetPixel(static_cast<INT>(width), 0, &color) == Gdiplus::Ok) std::abort();
  return 0;
}
