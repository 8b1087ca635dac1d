/*
 * Derives the offered media type from the video mode, and reads from a code-stream the picture
 * size this may need. The header is filled from the picture kind table, from the raw frame format
 * or from the SIZ values; for a mode that fits none of these the block stays zero. The packing
 * that PackingForCodeStream chooses matters again in BuildSourceMediaFormat, where 0 selects the
 * higher bit rate.
 */
#include "Filters/Corrasin/SourceMediaFormat.h"

#include <cstring>

#include "Filters/Common/BigEndian.h"
#include "Include/MediaSubtypes.h"
#include "Include/PictureKinds.h"
#include "Platform/Formats/VideoFormats.h"

namespace {

VIDEOINFOHEADER2 BaseHeader() {
  VIDEOINFOHEADER2 header{};
  header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  header.bmiHeader.biBitCount = 24;
  header.bmiHeader.biCompression = BI_RGB;
  return header;
}

}  // namespace

void PackingForCodeStream(BYTE components, BYTE depth, WORD& packing, WORD& fourth) {
  static constexpr WORD kTable[3][5] = {{0x0014, 0x0118, 0x0218, 0x0318, 0x0418},
                                        {0x0017, 0x011B, 0x021B, 0x031B, 0x041B},
                                        {0x0015, 0x0119, 0x0219, 0x0319, 0x0419}};
  packing = 0;
  fourth = 0;
  if (components < 1 || components > 3 || depth < 8 || depth > 16 || depth % 2 != 0) return;
  // Rows go by component count and columns by even depth from 8 to 16: 3 components of depth 12
  // give row 2, column 2, which is 0x0219.
  packing = kTable[components - 1][(depth - 8) / 2];
  fourth = 0x30;
}

tSourceMediaFormat BuildSourceMediaFormat(BYTE videoMode, bool raw, const tRawFrameFormat& format,
                                          const std::optional<tSizInfo>& siz) {
  tSourceMediaFormat result;
  result.subtype = MEDIASUBTYPE_J2kCompressed;
  result.frameRate = 60;
  VIDEOINFOHEADER2 header = BaseHeader();
  bool filled = false;
  // The table is asked first, so the two mode 4 cases below apply only when it has no entry for
  // the mode.
  if (const tPictureKind* kind = PictureKindOfMode(videoMode)) {
    result.frameRate = kind->pacingRate;
    header.dwBitRate = kind->compressedBitRate;
    header.AvgTimePerFrame = kind->fileSourceTimePerFrame;
    header.dwInterlaceFlags = kind->interlaceFlags;
    header.dwPictAspectRatioX = kind->aspectX;
    header.dwPictAspectRatioY = kind->aspectY;
    header.bmiHeader.biWidth = kind->width;
    header.bmiHeader.biHeight = kind->height;
    header.bmiHeader.biPlanes = kind->planes;
    header.bmiHeader.biSizeImage = kind->fileSourceImageSize;
    filled = true;
  } else if (videoMode == 4 && raw) {
    result.subtype = MEDIASUBTYPE_RawFrames;
    // The cast makes the product unsigned 32-bit; two WORD values would otherwise be multiplied as
    // signed int.
    const DWORD pixels = static_cast<DWORD>(format.width) * format.height;
    header.dwBitRate = pixels * result.frameRate * (format.packing == 0 ? 64u : 32u);
    // In units of 100 ns, 60 frames per second give 166666.67, cut to 166666.
    header.AvgTimePerFrame = static_cast<REFERENCE_TIME>(1.0 / (result.frameRate * 1e-7));
    header.dwInterlaceFlags = 0x23;
    header.dwPictAspectRatioX = 4;
    header.dwPictAspectRatioY = 3;
    header.bmiHeader.biWidth = format.width;
    header.bmiHeader.biHeight = format.height;
    header.bmiHeader.biPlanes = 2;
    header.bmiHeader.biSizeImage = pixels * 6;
    filled = true;
  } else if (videoMode == 4) {
    // Without SIZ values the width, height and planes become 0, and so do the bit rate and the
    // image size.
    const tSizInfo info = siz.value_or(tSizInfo{});
    const DWORD pixels = static_cast<DWORD>(info.width) * info.height;
    // The factors are 60 × 64 and 60 × 32, the same rates per pixel as in the raw case.
    header.dwBitRate = pixels * (format.packing == 0 ? 3840u : 1920u);
    header.AvgTimePerFrame = 166833;
    header.dwPictAspectRatioX = 4;
    header.dwPictAspectRatioY = 3;
    header.bmiHeader.biWidth = info.width;
    header.bmiHeader.biHeight = info.height;
    header.bmiHeader.biPlanes = info.planes;
    header.bmiHeader.biClrImportant = 1;
    header.bmiHeader.biSizeImage = pixels * 6;
    filled = true;
  }
  if (filled) std::memcpy(result.block.data(), &header, sizeof header);
  return result;
}

std::optional<tSizInfo> ReadFirstRecordSiz(SourceFile& file) {
  // File header (8), record header (8), then the code-stream, behind an NRW Header or bare.
  std::array<BYTE, 16 + 16 + 43> start{};
  const std::uint64_t position = file.Position();
  file.Seek(0);
  const long long got = file.Read(start);
  // The position is put back before the result is judged, so a failed read restores it too.
  file.Seek(position);
  if (got < 0) return std::nullopt;
  const std::size_t size = static_cast<std::size_t>(got);
  // 8 + 8 + 16 bytes of headers put the code-stream at 32, and without the NRW Header it starts at
  // 16. A file too short for one offset may still hold the 43 bytes needed at the other.
  for (std::size_t offset : {std::size_t{32}, std::size_t{16}}) {
    // SOC, SIZ, Lsiz, Rsiz, Xsiz, Ysiz, XOsiz, YOsiz, XTsiz, YTsiz, XTOsiz, YTOsiz, Csiz, Ssiz of component
    // 0.
    if (offset + 43 > size) continue;
    const BYTE* cs = start.data() + offset;
    if (cs[0] != 0xFF || cs[1] != 0x4F || cs[2] != 0xFF || cs[3] != 0x51) continue;
    tSizInfo info;
    // Xsiz and Ysiz are four-byte fields at 8 and 12; only their low halves are read, which covers
    // sizes up to 65535.
    info.width = ztc::ReadBe16(cs + 10);
    info.height = ztc::ReadBe16(cs + 14);
    info.planes = cs[41];
    // Ssiz stores the depth less one, so 11 means 12 bits.
    info.depth = static_cast<BYTE>(cs[42] + 1);
    return info;
  }
  return std::nullopt;
}
