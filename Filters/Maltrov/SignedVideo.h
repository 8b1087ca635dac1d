#pragma once
// The conversions of the format conversion filter: decoded video in signed form becomes video with an
// offset of 128 (every byte minus 128, wrapping), and an ASF sample is cut to its first segment. Each
// returns the output length, or nothing when the input or the output buffer is too short for what the
// conversion reads or writes.

#include <cstddef>
#include <optional>
#include <span>

#include "Filters/Maltrov/ConversionFormats.h"

// YUY2: up to `height` lines, each read at the input's pitch (2 x inWidth bytes) and written at the
// output's (2 x outWidth bytes; a renderer may ask for a wider line than the picture), as many bytes of each
// line as both hold: the whole lines that the input holds and the output has room for (the board's codec
// decodes an NTSC field of 244 lines into 243). The output length is that of the output lines written; none
// at all gives nothing.
std::optional<std::size_t> ConvertYuy2(std::span<const BYTE> in, std::span<BYTE> out, LONG inWidth,
                                       LONG outWidth, LONG height);

// Planar: a luma plane of width x rows from the luma block, U and V planes of (width / 2) x (rows / 2)
// from the interleaved chroma block. Reads 2 x width x rows bytes, writes width x rows x 1.5.
std::optional<std::size_t> ConvertPlanar(std::span<const BYTE> in, std::span<BYTE> out,
                                         const tPlanarGeometry& g);

// The first segment, 16 + 4 x the payload words of its NRW Header, copied as it stands.
std::optional<std::size_t> CopyFirstSegment(std::span<const BYTE> in, std::span<BYTE> out);
