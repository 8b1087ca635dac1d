/*
 * Decides from the first bytes of a stream which file header goes in front of it and whether
 * samples may lose their own header. The tests run from the most specific start to the least: a
 * whole NRW Header, then a bare code-stream, then raw frames as the fallback. VideoModeOfFormat
 * supplies the mode that the caller passes in for the code-stream case.
 */
#include "Filters/Vessenor/StreamFileHeaderChoice.h"

#include <cstdlib>
#include <cstring>

#include "Filters/Common/NrwHeader.h"
#include "Filters/Common/StreamFile.h"
#include "Platform/Formats/FormatGuids.h"
#include "Platform/Formats/VideoFormats.h"

namespace {

std::vector<BYTE> Bytes(const tStreamFileHeader& header, eStreamFileForm form) {
  const auto bytes = StreamFileHeaderBytes(header, form);
  return {bytes.begin(), bytes.end()};
}

bool StartsWithCodeStream(std::span<const BYTE> sample) {
  return sample.size() >= 2 && sample[0] == 0xFF && sample[1] == 0x4F;
}

}  // namespace

std::optional<tStreamFileHeaderChoice> ChooseStreamFileHeader(
    std::span<const BYTE> sample, BYTE connectionVideoMode,
    const std::function<std::optional<tRawFrameFormat>()>& upstreamRawFormat) {
  if (sample.empty()) return std::nullopt;
  tStreamFileHeaderChoice choice;
  // The size is checked first, so that the sync test and the read of the mode byte stay inside the
  // sample.
  if (sample.size() >= kNrwHeaderSize && HasNrwSync(sample)) {
    const BYTE videoMode = sample[offsetof(tNrwHeader, videoMode)];
    choice.stripLocked = videoMode == 3 || videoMode == 6;
    choice.stripAllowed = !choice.stripLocked;
    choice.header = Bytes(MakeCompressedStreamFileHeader(videoMode), eStreamFileForm::Compressed);
  } else if (StartsWithCodeStream(sample)) {
    choice.stripAllowed = false;
    choice.header = Bytes(MakeCompressedStreamFileHeader(connectionVideoMode), eStreamFileForm::Compressed);
  } else {
    choice.stripAllowed = false;
    // The upstream filter is asked only in this branch; an empty function or an empty answer gives
    // the default format.
    const tRawFrameFormat format =
        upstreamRawFormat ? upstreamRawFormat().value_or(kDefaultRawFrameFormat) : kDefaultRawFrameFormat;
    choice.header = Bytes(MakeRawFormatStreamFileHeader(format), eStreamFileForm::UncompressedWithFormat);
  }
  return choice;
}

BYTE VideoModeOfFormat(const CMediaType& type) {
  LONG width = 0, height = 0;
  // The length check guards the copy against a format block shorter than the structure it claims
  // to hold.
  if (*type.FormatType() == FORMAT_VideoInfo2 && type.FormatLength() >= sizeof(VIDEOINFOHEADER2)) {
    VIDEOINFOHEADER2 header;
    std::memcpy(&header, type.Format(), sizeof header);
    width = header.bmiHeader.biWidth;
    height = header.bmiHeader.biHeight;
  } else if (*type.FormatType() == FORMAT_VideoInfo && type.FormatLength() >= sizeof(VIDEOINFOHEADER)) {
    VIDEOINFOHEADER header;
    std::memcpy(&header, type.Format(), sizeof header);
    width = header.bmiHeader.biWidth;
    height = header.bmiHeader.biHeight;
  }
  // A negative height marks a top-down picture, so 720 x -288 is looked up as 288 and gives mode
  // 1.
  height = std::labs(height);
  if (width != 720) return 4;
  switch (height) {
    case 244:
      return 0;
    case 288:
      return 1;
    case 480:
      return 8;
    case 576:
      return 9;
    default:
      return 4;
  }
}
