#pragma once
// Item ids of the board settings trees. An item's id is the string resource id of its label, except the
// lists of the "Media Stream Format" group (0xE0000 plus the label's id), the per-chip offset of chip 1 and
// the numbered layer values and memory words.

#include "Platform/Base/WinTypes.h"

namespace board_pages {

inline constexpr int kChipOffset = 0x10000;  // per-chip items of chip 1
inline constexpr int kListIdBase = 0xE0000;

// "Media Stream Format" group.
inline constexpr UINT IDS_MEDIA_STREAM_FORMAT = 14;
inline constexpr UINT IDS_VIDEO_INTERFACE = 15;
inline constexpr UINT IDS_STREAM_FORMAT = 20;
inline constexpr UINT IDS_J2C = 21;
inline constexpr UINT IDS_JP2 = 22;
inline constexpr UINT IDS_PRECISION = 79;
inline constexpr UINT IDS_PRECISION_8 = 80;  // 81 10-bit, 82 12-bit
inline constexpr UINT IDS_RENDER_CONNECTOR = 5;
inline constexpr UINT IDS_CAPTURE_CONNECTOR = 2;
inline constexpr UINT IDS_CONNECTOR_FIRST = 74;  // entry value = connector code + 74

inline constexpr int kVideoInterfaceList = kListIdBase + IDS_VIDEO_INTERFACE;
inline constexpr int kStreamFormatList = kListIdBase + IDS_STREAM_FORMAT;
inline constexpr int kPrecisionList = kListIdBase + IDS_PRECISION;
inline constexpr int kRenderConnectorList = kListIdBase + IDS_RENDER_CONNECTOR;
inline constexpr int kCaptureConnectorList = kListIdBase + IDS_CAPTURE_CONNECTOR;

// "Video Interface" entries.
inline constexpr UINT IDS_NTSC = 16;
inline constexpr UINT IDS_PAL = 17;
inline constexpr UINT IDS_SDI_1080I = 18;
inline constexpr UINT IDS_SDI_720P = 19;
inline constexpr UINT IDS_DEINTERLACED_NTSC = 51;
inline constexpr UINT IDS_VIDEO_78 = 78;  // codec "RAVO Custom Specifc", capture "SDI, 1080i 50Hz"

// Group titles.
inline constexpr UINT IDS_ENCODER_PARAMETERS = 8;
inline constexpr UINT IDS_ENCODER_LUMA = 9;
inline constexpr UINT IDS_ENCODER_CHROMA = 10;
inline constexpr UINT IDS_SOC_EXPLORER = 60;
inline constexpr UINT IDS_SOC_CHROMA = 61;
inline constexpr UINT IDS_SOC_LUMA = 62;

// Encoder parameter group (ids relative to the chip's offset).
inline constexpr UINT IDS_EPH = 23;  // 24 SOP, 25 PLT, 26 PPT
inline constexpr UINT IDS_ON = 27;
inline constexpr UINT IDS_OFF = 28;
inline constexpr UINT IDS_MARKERS = 29;
inline constexpr UINT IDS_LEVELS = 30;
inline constexpr UINT IDS_CODEBLOCK = 31;  // entries 32 to 35
inline constexpr UINT IDS_KERNEL = 36;     // entries 37 to 39
inline constexpr UINT IDS_RATE_CONTROL = 40;
inline constexpr UINT IDS_ALGORITHM = 41;  // entries 42 to 46
inline constexpr UINT IDS_TARGET_SIZE_LABEL = 47;
inline constexpr UINT IDS_TARGET_QUALITY_LABEL = 48;
inline constexpr UINT IDS_LAYER_COUNT_LABEL = 49;
inline constexpr int kTargetItem = 50;
inline constexpr UINT IDS_LAYER = 52;        // "Layer %d"
inline constexpr UINT IDS_PROGRESSION = 53;  // entries 54 to 58
inline constexpr UINT IDS_QUANTIZATION = 59;
inline constexpr int kLayersItem = 2000;  // layer n is 2000 + n
inline constexpr UINT IDS_LAYERS = 2000;

// Chip register group (ids relative to the chip's offset).
inline constexpr UINT IDS_CHIP_REVISION = 63;  // 63 to 72: the ten registers
inline constexpr UINT IDS_PLL_HIGH = 64;
inline constexpr UINT IDS_PLL_LOW = 65;
inline constexpr UINT IDS_MEMORY_FRAME = 73;
inline constexpr int kMemoryWordItem = 4000;  // word i is 4000 + i

inline constexpr DWORD kFreshMemoryAddress = 0xFFFF0400;

}  // namespace board_pages
