#pragma once
// What `Load` finds in a file before it builds the media type: the file kind, the video mode, whether the
// records are raw frames, the sample size, the raw frame format and, for a compressed stream of custom size,
// the first code-stream's SIZ marker; or why the file is refused. The file is left at its first record (a
// stream file) or its first picture element (an MXF file).

#include <cstdint>
#include <optional>

#include "Filters/Corrasin/MxfPictureReader.h"
#include "Filters/Corrasin/SourceFile.h"
#include "Filters/Corrasin/SourceMediaFormat.h"
#include "Include/BoardRecords.h"

enum class eLoadFailure {
  None,
  WrongFormat,  // a stream file whose start or raw records are not as its header says
  MxfNoPicture,
  MxfBadLength,
  MxfCut,
  MxfTooLarge,
};

struct tInspectedFile {
  eLoadFailure failure = eLoadFailure::None;
  std::uint64_t failureOffset = 0;  // MXF failures: the triplet at fault
  int kind = 0;                     // kFileKindStream, kFileKindMxf or kFileKindOther
  int videoMode = 0;
  bool raw = false;
  DWORD maximumSampleSize = 0;
  tRawFrameFormat format{};
  std::optional<tSizInfo> siz;
};

// `videoMode` is the mode the source held before: a file of the other kind keeps it.
tInspectedFile InspectSourceFile(SourceFile& file, MxfPictureReader& mxf, int videoMode);
