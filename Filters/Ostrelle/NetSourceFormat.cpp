/*
 * Fills the format that the network source offers from the picture table's row for the video mode,
 * stored as raw bytes with a VIDEOINFOHEADER2 at their start. Header() reads that struct back.
 * Both directions copy with memcpy, so the byte array needs no special alignment.
 */
#include "Filters/Ostrelle/NetSourceFormat.h"

#include <cstring>

#include "Include/PictureKinds.h"

VIDEOINFOHEADER2 tNetSourceFormat::Header() const {
  VIDEOINFOHEADER2 header;
  std::memcpy(&header, block.data(), sizeof header);
  return header;
}

tNetSourceFormat NetSourceFormatFor(BYTE videoMode) {
  tNetSourceFormat format;
  format.twoSegment = IsTwoSegmentVideoMode(videoMode);
  const tPictureKind* kind = PictureKindOfMode(videoMode);
  // A mode without a row leaves here with the segment flag already set.
  if (kind == nullptr) return format;
  const tPictureKind& row = *kind;
  format.pacingRate = row.pacingRate;
  VIDEOINFOHEADER2 header{};
  header.dwBitRate = row.compressedBitRate;
  header.AvgTimePerFrame = row.netSourceTimePerFrame;
  header.dwInterlaceFlags = row.interlaceFlags;
  header.dwPictAspectRatioX = row.aspectX;
  header.dwPictAspectRatioY = row.aspectY;
  header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  header.bmiHeader.biWidth = row.width;
  header.bmiHeader.biHeight = row.height;
  header.bmiHeader.biPlanes = row.planes;
  header.bmiHeader.biBitCount = 24;
  header.bmiHeader.biCompression = 0;
  header.bmiHeader.biSizeImage = row.netSourceImageSize;
  std::memcpy(format.block.data(), &header, sizeof header);
  return format;
}
