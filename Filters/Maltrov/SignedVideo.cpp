/*
 * Rewrites sample data from an input span into an output span and returns the number of bytes
 * produced, or nothing when the input or output does not fit. The two video converters shift
 * signed bytes to an offset of 128, one row by row for packed YUY2 and one while rearranging a
 * chroma-first frame into separate planes. The third function copies one JPEG2000 segment
 * unchanged.
 */
#include "Filters/Maltrov/SignedVideo.h"

#include <algorithm>
#include <cstring>

#include "Filters/Common/NrwHeader.h"

namespace {

inline BYTE Unsigned(BYTE value) {
  // The cast wraps modulo 256: 0x80 becomes 0, 0x00 becomes 128 and 0x7F becomes 255.
  return static_cast<BYTE>(value - 128);
}

}  // namespace

std::optional<std::size_t> ConvertYuy2(std::span<const BYTE> in, std::span<BYTE> out, LONG inWidth,
                                       LONG outWidth, LONG height) {
  if (inWidth <= 0 || outWidth <= 0 || height <= 0) return std::nullopt;
  const std::size_t inLine = 2 * static_cast<std::size_t>(inWidth);
  const std::size_t outLine = 2 * static_cast<std::size_t>(outWidth);
  // A short buffer reduces the frame to the whole rows that fit on both sides; only when not even
  // one row fits is nothing returned.
  const std::size_t lines =
      std::min({static_cast<std::size_t>(height), in.size() / inLine, out.size() / outLine});
  if (lines == 0) return std::nullopt;
  const std::size_t copied = std::min(inLine, outLine);
  for (std::size_t r = 0; r < lines; ++r)
    for (std::size_t c = 0; c < copied; ++c) out[r * outLine + c] = Unsigned(in[r * inLine + c]);
  // Counts full output rows, even where the input is narrower. With 720 pixels in and 768 out,
  // 1440 of each 1536 bytes are written and the rest of the row is left as it was.
  return outLine * lines;
}

std::optional<std::size_t> ConvertPlanar(std::span<const BYTE> in, std::span<BYTE> out,
                                         const tPlanarGeometry& g) {
  const std::size_t width = g.width, rows = g.rows, pitch = g.pitch;
  const std::size_t outLength = static_cast<std::size_t>(static_cast<double>(width * rows) * 1.5);
  const std::size_t lumaEnd = g.lumaOffset + (rows == 0 ? 0 : (rows - 1) * pitch + width);
  // End of the last chroma row read, as only every second row is used: for 640 by 360 it is 358 *
  // 640 + 640 = 229760. Fewer than 2 rows are handled apart because rows / 2 - 1 would wrap below
  // zero.
  const std::size_t chromaEnd = rows < 2 ? 0 : (2 * (rows / 2 - 1)) * pitch + 2 * (width / 2);
  if (width == 0 || rows == 0 || in.size() < lumaEnd || in.size() < chromaEnd || out.size() < outLength)
    return std::nullopt;
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < width; ++c) out[r * width + c] = Unsigned(in[r * pitch + g.lumaOffset + c]);
  const std::size_t uPlane = width * rows;
  // Each chroma plane holds a quarter of the luma size. For 640 by 360, U starts at 230400 and V
  // at 230400 + 57600 = 288000.
  const std::size_t vPlane = uPlane + width * rows / 4;
  for (std::size_t r = 0; r < rows / 2; ++r) {
    for (std::size_t c = 0; c < width / 2; ++c) {
      // Input chroma bytes alternate U and V. Skipping every second input row halves the vertical
      // chroma resolution without averaging.
      out[uPlane + r * width / 2 + c] = Unsigned(in[2 * r * pitch + 2 * c]);
      out[vPlane + r * width / 2 + c] = Unsigned(in[2 * r * pitch + 2 * c + 1]);
    }
  }
  return outLength;
}

std::optional<std::size_t> CopyFirstSegment(std::span<const BYTE> in, std::span<BYTE> out) {
  const std::optional<tNrwHeader> header = ReadNrwHeader(in);
  if (!header) return std::nullopt;
  const std::uint64_t length = header->SegmentSize();
  // Compared in 64 bits before the cast to size_t, so a large size in the header cannot be cut
  // down to one that passes. Input bytes after the segment are not copied.
  if (length > in.size() || length > out.size()) return std::nullopt;
  std::memcpy(out.data(), in.data(), static_cast<std::size_t>(length));
  return static_cast<std::size_t>(length);
}
