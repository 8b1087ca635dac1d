/*
 * Looks up a video mode in a fixed table and stores the row as a VIDEOINFOHEADER2 at the start of
 * a zeroed byte block. A mode without a row keeps the default pacing rate and the zero block. The
 * header goes in and out by memcpy, so the byte block needs no alignment of its own.
 */
#include "Filters/Ostrelle/NetSourceFormat.h"

#include <cstring>

#include "Include/VideoMode.h"

namespace {

struct tModeRow {
  int pacingRate;
  LONG width;
  LONG height;
  WORD planes;
  DWORD bitRate;
  REFERENCE_TIME avgTimePerFrame;
  DWORD interlaceFlags;
  DWORD aspectX;
  DWORD aspectY;
  DWORD imageSize;
};

// On false, row is left unassigned, and the caller must not read it.
bool RowFor(BYTE mode, tModeRow& row) {
  switch (mode) {
    case 0:
      row = {60, 720, 244, 1, 331776000, 166833, 0x23, 4, 3, 702720};
      return true;
    case 1:
      row = {50, 720, 288, 1, 398131200, 333666, 0x23, 4, 3, 829440};
      return true;
    case 2:
    case 3:
      row = {60, 1920, 540, 2, 1990656000, 333666, 0x23, 16, 9, 4147200};
      return true;
    case 5:
    case 6:
      row = {60, 1280, 720, 2, 884736000, 333667, 0, 16, 9, 3686400};
      return true;
    case 8:
      row = {30, 720, 480, 1, 331776000, 166833, 0, 4, 3, 691200};
      return true;
    case 9:
      row = {25, 720, 576, 1, 398131200, 166833, 0, 4, 3, 1658880};
      return true;
    default:
      return false;
  }
}

}  // namespace

VIDEOINFOHEADER2 tNetSourceFormat::Header() const {
  VIDEOINFOHEADER2 header;
  std::memcpy(&header, block.data(), sizeof header);
  return header;
}

tNetSourceFormat NetSourceFormatFor(BYTE videoMode) {
  tNetSourceFormat format;
  // Set before the lookup, so that a mode without a row carries its segment layout as well.
  format.twoSegment = IsTwoSegmentVideoMode(videoMode);
  tModeRow row;
  if (!RowFor(videoMode, row)) return format;
  format.pacingRate = row.pacingRate;
  // Value-initialised, so that the fields not set below, such as the rectangles, are zero in the
  // block.
  VIDEOINFOHEADER2 header{};
  header.dwBitRate = row.bitRate;
  header.AvgTimePerFrame = row.avgTimePerFrame;
  header.dwInterlaceFlags = row.interlaceFlags;
  header.dwPictAspectRatioX = row.aspectX;
  header.dwPictAspectRatioY = row.aspectY;
  header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  header.bmiHeader.biWidth = row.width;
  header.bmiHeader.biHeight = row.height;
  header.bmiHeader.biPlanes = row.planes;
  header.bmiHeader.biBitCount = 24;
  header.bmiHeader.biCompression = 0;
  header.bmiHeader.biSizeImage = row.imageSize;
  std::memcpy(format.block.data(), &header, sizeof header);
  return format;
}
