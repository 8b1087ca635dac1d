/*
 * Tells what a stream is from its leading bytes and turns the first match into header bytes and
 * strip flags. A whole NRW Header is tried first, then the two bare forms; a sample that matches
 * none is refused with an empty header. VideoModeOfFormat derives a mode from a media type, the
 * kind of value that connectionVideoMode takes for the bare forms. Nothing here keeps state
 * between calls.
 */
#include "Filters/Vessenor/StreamFileHeaderChoice.h"

#include <cstdlib>
#include <cstring>

#include "Filters/Common/NrwHeader.h"
#include "Filters/Common/StreamFile.h"
#include "Include/PictureKinds.h"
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

// The JP2 signature box: length 12, type "jP  ", content 0D 0A 87 0A.
bool StartsWithJp2File(std::span<const BYTE> sample) {
  static constexpr BYTE kSignature[12] = {0, 0, 0, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
  return sample.size() >= sizeof kSignature && std::memcmp(sample.data(), kSignature, sizeof kSignature) == 0;
}

}  // namespace

std::optional<tStreamFileHeaderChoice> ChooseStreamFileHeader(std::span<const BYTE> sample,
                                                              BYTE connectionVideoMode) {
  if (sample.empty()) return std::nullopt;
  tStreamFileHeaderChoice choice;
  // The size test keeps the read of videoMode inside the sample; a lone FF FF FF F0 00 00 00 01
  // therefore ends in the refusal below.
  if (sample.size() >= kNrwHeaderSize && HasNrwSync(sample)) {
    const BYTE videoMode = sample[offsetof(tNrwHeader, videoMode)];
    choice.stripLocked = videoMode == 3 || videoMode == 6;
    choice.stripAllowed = !choice.stripLocked;
    choice.header = Bytes(MakeCompressedStreamFileHeader(videoMode), eStreamFileForm::Compressed);
  } else if (StartsWithCodeStream(sample) || StartsWithJp2File(sample)) {
    choice.stripAllowed = false;
    choice.header = Bytes(MakeCompressedStreamFileHeader(connectionVideoMode), eStreamFileForm::Compressed);
  } else {
    choice.refused = true;
    choice.stripAllowed = false;
  }
  return choice;
}

BYTE VideoModeOfFormat(const CMediaType& type) {
  LONG width = 0, height = 0;
  // The length test guards the copy, since a format block may be shorter than its type claims.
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
  // One-segment kinds only; any other size is custom.
  const tPictureKind* kind = PictureKindOfSize(width, std::labs(height));
  // Sizes left at 0 because no format block was read find no kind either and end as custom.
  return kind != nullptr && !kind->twoSegment ? kind->chip0Mode : BYTE{VIDEOMODE_CUSTOM};
}
