#pragma once
// The media type that the stream file source offers, by video mode: subtype, pacing rate and the
// VIDEOINFOHEADER2 format block (152 bytes, zero beyond the header).

#include <array>
#include <optional>

#include "Filters/Corrasin/SourceFile.h"
#include "Include/BoardRecords.h"
#include "Platform/Com/Guid.h"

constexpr std::size_t kSourceFormatBlockSize = 152;
constexpr DWORD kMaxCompressedSampleSize = 614400;

struct tSourceMediaFormat {
  GUID subtype{};
  int frameRate = 60;  // deliveries per second
  std::array<BYTE, kSourceFormatBlockSize> block{};
};

// Raw: the file holds uncompressed frames (video mode 4 and byte 4 FF); `format` is then the raw frame format
// of the index scan. A compressed file of video mode 4 takes width, height and planes from `siz`.
struct tSizInfo {
  WORD width = 0;
  WORD height = 0;
  BYTE planes = 0;
  BYTE depth = 0;
};

tSourceMediaFormat BuildSourceMediaFormat(BYTE videoMode, bool raw, const tRawFrameFormat& format,
                                          const std::optional<tSizInfo>& siz);

// The SIZ marker of the first record's code-stream (behind its NRW Header at file offset 32, or bare at 16).
std::optional<tSizInfo> ReadFirstRecordSiz(SourceFile& file);

// Packing and fourth word of the raw frame format for a code-stream of this many components and this depth
// (0x0014 ... 0x0419 with fourth word 0x30); packing 0 and fourth word 0 for any other combination.
void PackingForCodeStream(BYTE components, BYTE depth, WORD& packing, WORD& fourth);
