#pragma once
// The output formats of the format conversion filter: the built-in templates for a JPEG2000 stream out of
// the ASF reader, and the renderer formats for decoded YUY2 and planar video.

#include <optional>

#include "Platform/Com/Guid.h"
#include "Platform/Formats/VideoFormats.h"

// {73084B38-2129-4FD5-872A-98A0F8988B99} and {3C942CA9-6BA1-4871-936F-BE7FAED3E2F5}: further stream types
// that an ASF file may name for its JPEG2000 stream.
inline constexpr GUID kAsfStreamTypeHd = {
    0x73084B38, 0x2129, 0x4FD5, {0x87, 0x2A, 0x98, 0xA0, 0xF8, 0x98, 0x8B, 0x99}};
inline constexpr GUID kAsfStreamTypeSd = {
    0x3C942CA9, 0x6BA1, 0x4871, {0x93, 0x6F, 0xBE, 0x7F, 0xAE, 0xD3, 0xE2, 0xF5}};

inline constexpr REFERENCE_TIME kDecodedAvgTimePerFrame = 166883;

// Template 0 to 7; nothing for another number.
std::optional<VIDEOINFOHEADER2> ConversionTemplate(int number);

// The template for a stream type and the input picture size; the height is doubled until it is at least
// 240. Nothing for a type or size without a template, and for a height of 0 or below.
std::optional<int> ChooseConversionTemplate(const GUID& streamType, LONG width, LONG height);

// Where the planar conversion reads: the luma block after the chroma block, both of `pitch` bytes a row.
struct tPlanarGeometry {
  DWORD width = 0;  // output luma width
  DWORD rows = 0;   // output luma rows
  DWORD pitch = 0;  // input bytes per row
  DWORD lumaOffset = 0;
};
tPlanarGeometry PlanarGeometryFor(LONG inputHeight);

// The output format for a planar (IYUV) input and for a YUY2 input (`fallback`: the output format's size,
// used where the input's width or height is 0). Nothing when the resulting height would be 0 or below.
std::optional<VIDEOINFOHEADER2> PlanarOutputFormat(const VIDEOINFOHEADER2& input);
std::optional<VIDEOINFOHEADER2> Yuy2OutputFormat(const VIDEOINFOHEADER2& input, LONG fallbackWidth,
                                                 LONG fallbackHeight);

// A VIDEOINFOHEADER's fields in a VIDEOINFOHEADER2.
VIDEOINFOHEADER2 ToVideoInfo2(const VIDEOINFOHEADER& header);
