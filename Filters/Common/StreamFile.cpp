/*
 * Builds and parses the headers of stream files and of the records in them. The Make functions
 * fill structs whose layout equals the bytes on disk, so a writer can put them out directly; the
 * Read functions test size and marks first and then copy the bytes into the same structs. For
 * reading, ReadStreamFileLayout gives the offset of the first record and the record type, and
 * StreamRecordReader then steps through the bytes from that offset.
 */
#include "Filters/Common/StreamFile.h"

#include <cstring>

namespace {

constexpr BYTE kMagic[4] = {'D', 'U', 'M', 'P'};
constexpr BYTE kTag[4] = {'S', 'M', 'P', 'L'};

// Value initialization clears the two zero bytes and the extra area, so callers set only the extra
// bytes their form uses.
tStreamFileHeader BaseHeader(BYTE kind, BYTE videoMode) {
  tStreamFileHeader header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.kind = kind;
  header.videoMode = videoMode;
  return header;
}

}  // namespace

std::size_t StreamFileHeaderLength(eStreamFileForm form) {
  switch (form) {
    case eStreamFileForm::Compressed:
      return 8;
    case eStreamFileForm::UncompressedWithFormat:
      return 16;
    case eStreamFileForm::Uncompressed:
      return 10;
  }
  // Reached only for a value outside the enumeration, which gets the shortest length.
  return 8;
}

tStreamFileHeader MakeCompressedStreamFileHeader(BYTE videoMode) {
  return BaseHeader(kStreamFileCompressed, videoMode);
}

tStreamFileHeader MakeRawFormatStreamFileHeader(const tRawFrameFormat& format) {
  tStreamFileHeader header = BaseHeader(kStreamFileUncompressed, VIDEOMODE_CUSTOM);
  ztc::WriteBe16(header.extra + 0, format.width);
  ztc::WriteBe16(header.extra + 2, format.height);
  ztc::WriteBe16(header.extra + 4, format.packing);
  ztc::WriteBe16(header.extra + 6, format.fourth);
  return header;
}

// The two extra bytes land at file offsets 8 and 9, which makes this form 10 bytes long;
// ReadStreamFileLayout hands offset 9 back as fourth.
tStreamFileHeader MakeRawStreamFileHeader(BYTE frameRate, BYTE fourth) {
  tStreamFileHeader header = BaseHeader(kStreamFileUncompressed, VIDEOMODE_CUSTOM);
  header.extra[0] = frameRate;
  header.extra[1] = fourth;
  return header;
}

// The result points into the caller's header, which must outlive it; a temporary would leave it
// dangling once the full expression ends.
std::span<const BYTE> StreamFileHeaderBytes(const tStreamFileHeader& header, eStreamFileForm form) {
  return {reinterpret_cast<const BYTE*>(&header), StreamFileHeaderLength(form)};
}

bool HasStreamFileMagic(std::span<const BYTE> bytes) {
  return bytes.size() >= 4 && std::memcmp(bytes.data(), kMagic, 4) == 0;
}

bool HasStreamFileMarks(std::span<const BYTE> bytes) {
  return bytes.size() >= 4 && bytes[0] == 'D' && bytes[3] == 'P';
}

std::optional<tStreamFileLayout> ReadStreamFileLayout(std::span<const BYTE> fileStart) {
  if (fileStart.size() < 8 || !HasStreamFileMarks(fileStart)) return std::nullopt;
  const BYTE videoMode = fileStart[7];
  // Both bytes must match. Kind FF with another video mode falls through to the test for an 'S' at
  // offset 8.
  if (videoMode == VIDEOMODE_CUSTOM && fileStart[4] == kStreamFileUncompressed) {
    if (fileStart.size() < 10) return std::nullopt;
    return tStreamFileLayout{videoMode, true, fileStart[9], 10};
  }
  // Nine bytes are needed although records start at 8, because the first letter of the first tag
  // is part of the test.
  if (fileStart.size() < 9 || fileStart[8] != 'S') return std::nullopt;
  return tStreamFileLayout{videoMode, false, 0, 8};
}

tSampleRecordHeader MakeSampleRecordHeader(DWORD length) {
  tSampleRecordHeader header;
  std::memcpy(header.tag, kTag, sizeof kTag);
  ztc::WriteBe32(header.length, length);
  return header;
}

tRawSampleRecordHeader MakeRawSampleRecordHeader(DWORD length, WORD width, WORD height,
                                                 ePixelPacking packing) {
  tRawSampleRecordHeader header;
  std::memcpy(header.tag, kTag, sizeof kTag);
  ztc::WriteBe32(header.length, length);
  ztc::WriteBe16(header.width, width);
  ztc::WriteBe16(header.height, height);
  ztc::WriteBe16(header.packing, packing);
  return header;
}

bool HasRecordTag(std::span<const BYTE> bytes) {
  return !bytes.empty() && bytes[0] == 'S';
}

std::optional<tSampleRecordHeader> ReadSampleRecordHeader(std::span<const BYTE> bytes) {
  if (bytes.size() < sizeof(tSampleRecordHeader) || !HasRecordTag(bytes)) return std::nullopt;
  tSampleRecordHeader header;
  std::memcpy(&header, bytes.data(), sizeof header);
  return header;
}

std::optional<tRawSampleRecordHeader> ReadRawSampleRecordHeader(std::span<const BYTE> bytes) {
  if (bytes.size() < sizeof(tRawSampleRecordHeader) || !HasRecordTag(bytes)) return std::nullopt;
  tRawSampleRecordHeader header;
  std::memcpy(&header, bytes.data(), sizeof header);
  return header;
}

StreamRecordReader::StreamRecordReader(std::span<const BYTE> records, bool rawRecords)
    : records_(records), raw_(rawRecords) {}

eRecordStatus StreamRecordReader::Next(tStreamRecord& record) {
  const std::span<const BYTE> rest = records_.subspan(position_);
  const std::size_t headerSize = raw_ ? sizeof(tRawSampleRecordHeader) : sizeof(tSampleRecordHeader);
  if (rest.size() < headerSize) return eRecordStatus::End;
  if (!HasRecordTag(rest)) return eRecordStatus::BadTag;

  tStreamRecord next;
  next.offset = position_;
  if (raw_) {
    // The optional holds a value here: the size and tag tests above are the same ones the read
    // function makes.
    const tRawSampleRecordHeader header = *ReadRawSampleRecordHeader(rest);
    next.length = header.Length();
    next.width = header.Width();
    next.height = header.Height();
    next.packing = header.Packing();
  } else {
    next.length = ReadSampleRecordHeader(rest)->Length();
  }
  // Subtracting cannot wrap, since rest holds at least a header, whereas adding a huge length to
  // the header size could. With 20 bytes left and an 8-byte header, length 12 fits and 13 is
  // Truncated.
  if (next.length > rest.size() - headerSize) return eRecordStatus::Truncated;
  next.data = rest.subspan(headerSize, next.length);
  // The position and the caller's record change only after all tests have passed. A compressed
  // record of 100 bytes at offset 0 moves the position to 108; a length of 0 still moves it by the
  // header size.
  position_ += headerSize + next.length;
  record = next;
  return eRecordStatus::Record;
}
