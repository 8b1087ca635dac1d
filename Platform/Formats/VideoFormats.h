/*
 * Declares plain blocks that nest by value: both video info headers hold two RECTs and end in a
 * BITMAPINFOHEADER. The static_asserts fix sizes and offsets, so a changed member type or order
 * stops the build instead of shifting the layout. The KS_ names are aliases, so a block passes
 * under either name without conversion.
 */
#pragma once
// Video format blocks (bitmap header, video info headers) with their 32-bit Windows layouts.

#include <cstddef>

#include "Platform/Base/WinTypes.h"

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
// Holds only while LONG is 32 bits wide; a 64-bit long would double the size.
static_assert(sizeof(RECT) == 16);

struct SIZE {
  LONG cx;
  LONG cy;
};
static_assert(sizeof(SIZE) == 8);

// Four characters packed low byte first, as compression codes and FourCC subtypes hold them.
constexpr DWORD MAKEFOURCC(char c0, char c1, char c2, char c3) {
  // The BYTE cast comes first because char may be signed: 0x80 would otherwise widen to 0xFFFFFF80
  // and overwrite the higher characters. 'Y','U','Y','2' gives 0x32595559.
  return static_cast<DWORD>(static_cast<BYTE>(c0)) | (static_cast<DWORD>(static_cast<BYTE>(c1)) << 8) |
         (static_cast<DWORD>(static_cast<BYTE>(c2)) << 16) |
         (static_cast<DWORD>(static_cast<BYTE>(c3)) << 24);
}

constexpr DWORD BI_RGB = 0;

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  // Negative when the rows are stored top-down, so take the magnitude before using it as a row
  // count.
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(offsetof(BITMAPINFOHEADER, biWidth) == 4);
static_assert(offsetof(BITMAPINFOHEADER, biHeight) == 8);
static_assert(offsetof(BITMAPINFOHEADER, biPlanes) == 12);
static_assert(offsetof(BITMAPINFOHEADER, biBitCount) == 14);
static_assert(offsetof(BITMAPINFOHEADER, biCompression) == 16);
static_assert(offsetof(BITMAPINFOHEADER, biSizeImage) == 20);
static_assert(offsetof(BITMAPINFOHEADER, biXPelsPerMeter) == 24);
static_assert(offsetof(BITMAPINFOHEADER, biYPelsPerMeter) == 28);
static_assert(offsetof(BITMAPINFOHEADER, biClrUsed) == 32);
static_assert(offsetof(BITMAPINFOHEADER, biClrImportant) == 36);

struct VIDEOINFOHEADER {
  RECT rcSource;
  RECT rcTarget;
  DWORD dwBitRate;
  DWORD dwBitErrorRate;
  // Counted in units of 100 ns: 25 frames per second is 400000. Offset 40 is a multiple of 8, so
  // no padding comes before it.
  REFERENCE_TIME AvgTimePerFrame;
  BITMAPINFOHEADER bmiHeader;
};
static_assert(sizeof(VIDEOINFOHEADER) == 88);
static_assert(offsetof(VIDEOINFOHEADER, rcTarget) == 16);
static_assert(offsetof(VIDEOINFOHEADER, dwBitRate) == 32);
static_assert(offsetof(VIDEOINFOHEADER, dwBitErrorRate) == 36);
static_assert(offsetof(VIDEOINFOHEADER, AvgTimePerFrame) == 40);
static_assert(offsetof(VIDEOINFOHEADER, bmiHeader) == 48);

// dwInterlaceFlags bits.
constexpr DWORD AMINTERLACE_IsInterlaced = 0x00000001;
constexpr DWORD AMINTERLACE_1FieldPerSample = 0x00000002;
constexpr DWORD AMINTERLACE_Field1First = 0x00000004;
// This mask and the next select two-bit values, not single flags, so compare the masked result:
// flags 0x85 hold display mode 0x80.
constexpr DWORD AMINTERLACE_FieldPatternMask = 0x00000030;
constexpr DWORD AMINTERLACE_DisplayModeMask = 0x000000C0;

// Matches VIDEOINFOHEADER for the first 48 bytes; then six DWORDs push bmiHeader from offset 48 to
// 72. Know which of the two a block is before reading its bitmap header.
struct VIDEOINFOHEADER2 {
  RECT rcSource;
  RECT rcTarget;
  DWORD dwBitRate;
  DWORD dwBitErrorRate;
  REFERENCE_TIME AvgTimePerFrame;
  DWORD dwInterlaceFlags;
  DWORD dwCopyProtectFlags;
  // The shape of the whole picture, such as 16 by 9, not of one pixel.
  DWORD dwPictAspectRatioX;
  DWORD dwPictAspectRatioY;
  DWORD dwControlFlags;  // dwReserved1 in older headers
  DWORD dwReserved2;
  BITMAPINFOHEADER bmiHeader;
};
// 72 bytes before bmiHeader plus its 40 make 112, a multiple of 8, so no padding follows.
static_assert(sizeof(VIDEOINFOHEADER2) == 112);
static_assert(offsetof(VIDEOINFOHEADER2, rcTarget) == 16);
static_assert(offsetof(VIDEOINFOHEADER2, dwBitRate) == 32);
static_assert(offsetof(VIDEOINFOHEADER2, dwBitErrorRate) == 36);
static_assert(offsetof(VIDEOINFOHEADER2, AvgTimePerFrame) == 40);
static_assert(offsetof(VIDEOINFOHEADER2, dwInterlaceFlags) == 48);
static_assert(offsetof(VIDEOINFOHEADER2, dwCopyProtectFlags) == 52);
static_assert(offsetof(VIDEOINFOHEADER2, dwPictAspectRatioX) == 56);
static_assert(offsetof(VIDEOINFOHEADER2, dwPictAspectRatioY) == 60);
static_assert(offsetof(VIDEOINFOHEADER2, dwControlFlags) == 64);
static_assert(offsetof(VIDEOINFOHEADER2, dwReserved2) == 68);
static_assert(offsetof(VIDEOINFOHEADER2, bmiHeader) == 72);

// The kernel-streaming names of the same blocks.
using KS_BITMAPINFOHEADER = BITMAPINFOHEADER;
using KS_VIDEOINFOHEADER = VIDEOINFOHEADER;
using KS_VIDEOINFOHEADER2 = VIDEOINFOHEADER2;
