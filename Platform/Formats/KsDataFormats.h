/*
 * Lays out the blocks that describe what a streaming pin offers and what it is connected with.
 * Each one opens with the same 64-byte KSDATAFORMAT header, whose size and GUIDs tell a reader
 * what follows. Ranges add flags, capability limits and a video info header, while connection
 * formats put the video info header straight after the common header. The static_asserts fix sizes
 * and offsets, so a changed member or packing stops the build instead of shifting the data.
 */
#pragma once
// Kernel-streaming data formats and data ranges with their 32-bit Windows layouts.

#include <cstddef>

#include "Platform/Com/Guid.h"
#include "Platform/Formats/VideoFormats.h"

// One layout serves as a format (what a pin is connected with) and as a range (what a pin offers).
struct alignas(8) KSDATAFORMAT {
  ULONG FormatSize;  // bytes of the whole format, this header included
  ULONG Flags;
  ULONG SampleSize;
  ULONG Reserved;
  // The three GUIDs narrow the format step by step: the kind of data, its encoding, and the type
  // of the block that follows this header. Check Specifier before casting to a larger structure.
  GUID MajorFormat;
  GUID SubFormat;
  GUID Specifier;
};
using KSDATARANGE = KSDATAFORMAT;
using PKSDATAFORMAT = KSDATAFORMAT*;
using PKSDATARANGE = KSDATARANGE*;
// Four ULONGs take 16 bytes and three GUIDs 48, which makes 64.
static_assert(sizeof(KSDATAFORMAT) == 64);
// This comes from alignas: the members by themselves need only 4-byte alignment.
static_assert(alignof(KSDATAFORMAT) == 8);
static_assert(offsetof(KSDATAFORMAT, Flags) == 4);
static_assert(offsetof(KSDATAFORMAT, SampleSize) == 8);
static_assert(offsetof(KSDATAFORMAT, Reserved) == 12);
static_assert(offsetof(KSDATAFORMAT, MajorFormat) == 16);
static_assert(offsetof(KSDATAFORMAT, SubFormat) == 32);
static_assert(offsetof(KSDATAFORMAT, Specifier) == 48);

// Bits for KSDATAFORMAT::Flags, which can be combined.
constexpr ULONG KSDATAFORMAT_TEMPORAL_COMPRESSION = 0x1;
constexpr ULONG KSDATAFORMAT_ATTRIBUTES = 0x2;

// The limits within which a format may be chosen. Sizes run from a minimum to a maximum in steps
// of the granularity: from a minimum width of 160 with a step of 16, the next widths are 160, 176
// and 192.
struct KS_VIDEO_STREAM_CONFIG_CAPS {
  GUID guid;
  ULONG VideoStandard;
  SIZE InputSize;
  SIZE MinCroppingSize;
  SIZE MaxCroppingSize;
  INT CropGranularityX;
  INT CropGranularityY;
  INT CropAlignX;
  INT CropAlignY;
  SIZE MinOutputSize;
  SIZE MaxOutputSize;
  INT OutputGranularityX;
  INT OutputGranularityY;
  INT StretchTapsX;
  INT StretchTapsY;
  INT ShrinkTapsX;
  INT ShrinkTapsY;
  // Frame intervals count units of 100 ns, so 400000 is 40 ms, or 25 frames per second. The
  // shortest interval is the highest frame rate.
  LONGLONG MinFrameInterval;
  LONGLONG MaxFrameInterval;
  LONG MinBitsPerSecond;
  LONG MaxBitsPerSecond;
};
static_assert(sizeof(KS_VIDEO_STREAM_CONFIG_CAPS) == 128);
static_assert(offsetof(KS_VIDEO_STREAM_CONFIG_CAPS, VideoStandard) == 16);
static_assert(offsetof(KS_VIDEO_STREAM_CONFIG_CAPS, InputSize) == 20);
static_assert(offsetof(KS_VIDEO_STREAM_CONFIG_CAPS, MinCroppingSize) == 28);
static_assert(offsetof(KS_VIDEO_STREAM_CONFIG_CAPS, MaxCroppingSize) == 36);
static_assert(offsetof(KS_VIDEO_STREAM_CONFIG_CAPS, CropGranularityX) == 44);
static_assert(offsetof(KS_VIDEO_STREAM_CONFIG_CAPS, CropAlignX) == 52);
static_assert(offsetof(KS_VIDEO_STREAM_CONFIG_CAPS, MinOutputSize) == 60);
static_assert(offsetof(KS_VIDEO_STREAM_CONFIG_CAPS, MaxOutputSize) == 68);
static_assert(offsetof(KS_VIDEO_STREAM_CONFIG_CAPS, OutputGranularityX) == 76);
static_assert(offsetof(KS_VIDEO_STREAM_CONFIG_CAPS, StretchTapsX) == 84);
static_assert(offsetof(KS_VIDEO_STREAM_CONFIG_CAPS, ShrinkTapsX) == 92);
// ShrinkTapsY ends at byte 100, and the 8-byte interval needs an offset divisible by 8, so 4 bytes
// of padding come before it.
static_assert(offsetof(KS_VIDEO_STREAM_CONFIG_CAPS, MinFrameInterval) == 104);
static_assert(offsetof(KS_VIDEO_STREAM_CONFIG_CAPS, MaxFrameInterval) == 112);
static_assert(offsetof(KS_VIDEO_STREAM_CONFIG_CAPS, MinBitsPerSecond) == 120);
static_assert(offsetof(KS_VIDEO_STREAM_CONFIG_CAPS, MaxBitsPerSecond) == 124);

// Analog video standards (KS_VIDEO_STREAM_CONFIG_CAPS::VideoStandard).
constexpr ULONG KS_AnalogVideo_None = 0x00000000;
// Each standard has its own bit, so one VideoStandard value can name several: NTSC_M with PAL_B is
// 0x11.
constexpr ULONG KS_AnalogVideo_NTSC_M = 0x00000001;
constexpr ULONG KS_AnalogVideo_PAL_B = 0x00000010;

// An offered video range. DataRange comes first, so a PKSDATARANGE can point at the whole block,
// and its FormatSize then counts everything up to the end of the video info header.
struct KS_DATARANGE_VIDEO {
  KSDATARANGE DataRange;
  BOOL bFixedSizeSamples;
  BOOL bTemporalCompression;
  ULONG StreamDescriptionFlags;
  ULONG MemoryAllocationFlags;
  KS_VIDEO_STREAM_CONFIG_CAPS ConfigCaps;
  KS_VIDEOINFOHEADER VideoInfoHeader;
};
// 64 for the header, 16 for the four flag fields, 128 for the capabilities and 88 for the video
// info header add up to 296.
static_assert(sizeof(KS_DATARANGE_VIDEO) == 296);
static_assert(offsetof(KS_DATARANGE_VIDEO, bFixedSizeSamples) == 64);
static_assert(offsetof(KS_DATARANGE_VIDEO, bTemporalCompression) == 68);
static_assert(offsetof(KS_DATARANGE_VIDEO, StreamDescriptionFlags) == 72);
static_assert(offsetof(KS_DATARANGE_VIDEO, MemoryAllocationFlags) == 76);
static_assert(offsetof(KS_DATARANGE_VIDEO, ConfigCaps) == 80);
static_assert(offsetof(KS_DATARANGE_VIDEO, VideoInfoHeader) == 208);

// Matches KS_DATARANGE_VIDEO up to byte 208 and differs only in the last member, which is 24 bytes
// longer. The specifier in DataRange tells the two apart.
struct KS_DATARANGE_VIDEO2 {
  KSDATARANGE DataRange;
  BOOL bFixedSizeSamples;
  BOOL bTemporalCompression;
  ULONG StreamDescriptionFlags;
  ULONG MemoryAllocationFlags;
  KS_VIDEO_STREAM_CONFIG_CAPS ConfigCaps;
  KS_VIDEOINFOHEADER2 VideoInfoHeader;
};
static_assert(sizeof(KS_DATARANGE_VIDEO2) == 320);
static_assert(offsetof(KS_DATARANGE_VIDEO2, bFixedSizeSamples) == 64);
static_assert(offsetof(KS_DATARANGE_VIDEO2, bTemporalCompression) == 68);
static_assert(offsetof(KS_DATARANGE_VIDEO2, StreamDescriptionFlags) == 72);
static_assert(offsetof(KS_DATARANGE_VIDEO2, MemoryAllocationFlags) == 76);
static_assert(offsetof(KS_DATARANGE_VIDEO2, ConfigCaps) == 80);
static_assert(offsetof(KS_DATARANGE_VIDEO2, VideoInfoHeader) == 208);

// A connection format: the 64-byte header followed by the video info header (and its bitmap header).
struct KS_DATAFORMAT_VIDEOINFOHEADER {
  KSDATAFORMAT DataFormat;
  KS_VIDEOINFOHEADER VideoInfoHeader;
};
// 64 + 88 = 152, with no padding between the header and the block.
static_assert(sizeof(KS_DATAFORMAT_VIDEOINFOHEADER) == 152);
static_assert(offsetof(KS_DATAFORMAT_VIDEOINFOHEADER, VideoInfoHeader) == 64);

// The variant with the longer video info header: 64 + 112 = 176 bytes. Its member is called
// VideoInfoHeader2, while the matching range calls it VideoInfoHeader.
struct KS_DATAFORMAT_VIDEOINFOHEADER2 {
  KSDATAFORMAT DataFormat;
  KS_VIDEOINFOHEADER2 VideoInfoHeader2;
};
static_assert(sizeof(KS_DATAFORMAT_VIDEOINFOHEADER2) == 176);
static_assert(offsetof(KS_DATAFORMAT_VIDEOINFOHEADER2, VideoInfoHeader2) == 64);
