#pragma once
// The stream file header that the writer puts before a stream's first record, chosen by the first sample
// that holds any bytes (empty start-up samples are not looked at):
// - a sample that starts with a whole NRW Header (at least 16 bytes, FF FF FF F0 or F1): the compressed
//   header with the header's video mode; a two-segment stream (mode 3 or 6) locks stripping off;
// - a bare code-stream (FF 4F) or a bare JP2 file (its signature box): the compressed header with the video
//   mode of the connection's format, since the samples carry no header to take it from; stripping is off,
//   there is nothing to strip;
// - anything else is not compressed video: the stream is refused, since the file source plays compressed
//   records only and a recording of it would never play.

#include <optional>
#include <span>
#include <vector>

#include "Include/BoardRecords.h"
#include "Platform/DirectShow/CMediaType.h"

struct tStreamFileHeaderChoice {
  bool refused = false;      // the stream is not compressed video; nothing is to be recorded
  std::vector<BYTE> header;  // 8 bytes, the compressed form
  bool stripLocked = false;  // the stream's first sample is a two-segment sample
  bool stripAllowed = true;  // false: the strip option is turned off for this stream
};

// Nothing while the sample is empty: the choice waits for the first sample with bytes.
std::optional<tStreamFileHeaderChoice> ChooseStreamFileHeader(std::span<const BYTE> sample,
                                                              BYTE connectionVideoMode);

// The one-segment video mode of a connection's format by its picture size (720 x 244, 288, 480, 576 give 0,
// 1, 8, 9); 4 (custom size) for any other size or no video format.
BYTE VideoModeOfFormat(const CMediaType& type);
