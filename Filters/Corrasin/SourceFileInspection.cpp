/*
 * Sorts a source file by its first eight bytes and gathers what the media type needs, or the
 * reason for refusing it. A start with the letters D and P leads to the raw index scan or to a
 * check of the first compressed record, a KLV prefix leads to the MXF walk, and another start is
 * accepted as the other kind. For an MXF file the reader passed in also ends up holding its first
 * element position.
 */
#include "Filters/Corrasin/SourceFileInspection.h"

#include <array>

#include "Filters/Common/StreamFile.h"
#include "Filters/Common/StreamFilterInterfaces.h"
#include "Filters/Corrasin/StreamRecordSource.h"

namespace {

eLoadFailure MxfFailure(eMxfCheck check) {
  switch (check) {
    case eMxfCheck::NoPicture:
      return eLoadFailure::MxfNoPicture;
    case eMxfCheck::BadLength:
      return eLoadFailure::MxfBadLength;
    case eMxfCheck::Cut:
      return eLoadFailure::MxfCut;
    case eMxfCheck::TooLarge:
      return eLoadFailure::MxfTooLarge;
    case eMxfCheck::Playable:
      break;
  }
  return eLoadFailure::None;
}

// Starts from a fresh record, so nothing found before the refusal is passed on: its videoMode is
// 0, not the mode the source held.
tInspectedFile Refused(eLoadFailure failure, int kind, std::uint64_t offset = 0) {
  tInspectedFile refused;
  refused.failure = failure;
  refused.failureOffset = offset;
  refused.kind = kind;
  return refused;
}

}  // namespace

tInspectedFile InspectSourceFile(SourceFile& file, MxfPictureReader& mxf, int videoMode) {
  tInspectedFile found;
  found.videoMode = videoMode;
  std::array<BYTE, 8> start{};
  file.Seek(0);
  const bool readAll = ReadExactly(file, start);
  if (start[0] == 'D' && start[3] == 'P') {
    if (!readAll) return Refused(eLoadFailure::WrongFormat, found.kind);
    found.kind = kFileKindStream;
    found.videoMode = start[7];
    if (found.videoMode == 4 && start[4] == kStreamFileUncompressed) {
      found.raw = true;
      if (!ScanRawIndex(file, found.format, found.maximumSampleSize))
        return Refused(eLoadFailure::WrongFormat, found.kind);
    } else {
      std::array<BYTE, 8> record{};
      file.Seek(kCompressedFirstRecord);
      if (!ReadExactly(file, record) || record[0] != 'S')
        return Refused(eLoadFailure::WrongFormat, found.kind);
      found.maximumSampleSize = kMaxCompressedSampleSize;
      if (found.videoMode == 4) {
        // A missing SIZ marker does not refuse the file; the raw frame format then stays zero and
        // siz stays empty.
        found.siz = ReadFirstRecordSiz(file);
        if (found.siz) {
          found.format.width = found.siz->width;
          found.format.height = found.siz->height;
          PackingForCodeStream(found.siz->planes, found.siz->depth, found.format.packing,
                               found.format.fourth);
        }
      }
    }
    // The checks above have moved the file, so it is set to the first record of whichever layout
    // was found.
    file.Seek(found.raw ? kRawFirstRecord : kCompressedFirstRecord);
    return found;
  }
  if (!readAll) return Refused(eLoadFailure::WrongFormat, found.kind);
  found.maximumSampleSize = kMaxCompressedSampleSize;
  if (!StartsWithKlvKey(start)) {
    found.kind = kFileKindOther;
    return found;
  }
  found.kind = kFileKindMxf;
  found.videoMode = 6;
  // Walking every triplet now makes a fault late in the file refuse the load instead of disturbing
  // playback.
  const tMxfCheck check = CheckMxfFile(file, kMaxCompressedSampleSize);
  if (check.result != eMxfCheck::Playable)
    return Refused(MxfFailure(check.result), kFileKindMxf, check.offset);
  if (!mxf.SeekFirstElement()) return Refused(eLoadFailure::MxfNoPicture, kFileKindMxf);
  return found;
}
