#pragma once
// Stream files (.bin): a header in one of three forms, then sample records back to back up to the end of
// the file. Every multi-byte field is big-endian and kept as bytes; the accessors convert.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "Filters/Common/BigEndian.h"
#include "Filters/Common/PixelPacking.h"
#include "Include/BoardRecords.h"
#include "Platform/Base/WinTypes.h"

constexpr BYTE kStreamFileCompressed = 0x00;
constexpr BYTE kStreamFileUncompressed = 0xFF;

// The largest compressed record the file source takes (its sample buffer).
constexpr std::size_t kMaxCompressedRecordLength = 614400;

enum class eStreamFileForm {
  Compressed,              // 8 bytes; tSampleRecordHeader records or bare samples
  UncompressedWithFormat,  // 16 bytes: the raw frame format as four big-endian words
  Uncompressed,            // 10 bytes: frame rate and fourth word; tRawSampleRecordHeader records
};

struct tStreamFileHeader {
  BYTE magic[4];  // "DUMP"
  BYTE kind;      // 00 compressed, FF uncompressed frames
  BYTE zero[2];
  BYTE videoMode;  // eVideoMode of the stream; 4 in both uncompressed forms
  BYTE extra[8];   // by form: none; four big-endian words; frame rate and fourth word

  // Uncompressed with format: word 0 width, 1 height, 2 packing, 3 fourth word.
  WORD FormatWord(int index) const { return ztc::ReadBe16(extra + 2 * index); }
  BYTE FrameRate() const { return extra[0]; }
  BYTE FourthByte() const { return extra[1]; }
};
static_assert(sizeof(tStreamFileHeader) == 16);
static_assert(offsetof(tStreamFileHeader, kind) == 4);
static_assert(offsetof(tStreamFileHeader, zero) == 5);
static_assert(offsetof(tStreamFileHeader, videoMode) == 7);
static_assert(offsetof(tStreamFileHeader, extra) == 8);

// Bytes of the header that a file of this form holds (8, 16 or 10).
std::size_t StreamFileHeaderLength(eStreamFileForm form);

tStreamFileHeader MakeCompressedStreamFileHeader(BYTE videoMode);
tStreamFileHeader MakeRawFormatStreamFileHeader(const tRawFrameFormat& format);
tStreamFileHeader MakeRawStreamFileHeader(BYTE frameRate, BYTE fourth);

// The bytes to write for a header of the given form.
std::span<const BYTE> StreamFileHeaderBytes(const tStreamFileHeader& header, eStreamFileForm form);

// All four magic bytes "DUMP" (the stream file checker's test).
bool HasStreamFileMagic(std::span<const BYTE> bytes);
// 'D' at 0 and 'P' at 3 only (the file source's test).
bool HasStreamFileMarks(std::span<const BYTE> bytes);

// How the file source reads the start of a stream file: video mode 4 with byte 4 FF is uncompressed (raw
// records from offset 10; needs 10 bytes); anything else needs 'S' at offset 8 (records from offset 8).
struct tStreamFileLayout {
  BYTE videoMode;
  bool raw;
  BYTE fourth;  // raw files: byte 9, the fourth word of the raw frame format
  std::size_t firstRecordOffset;
};
std::optional<tStreamFileLayout> ReadStreamFileLayout(std::span<const BYTE> fileStart);

struct tSampleRecordHeader {
  BYTE tag[4];     // "SMPL"
  BYTE length[4];  // big-endian length of the sample bytes that follow

  DWORD Length() const { return ztc::ReadBe32(length); }
};
static_assert(sizeof(tSampleRecordHeader) == 8);
static_assert(offsetof(tSampleRecordHeader, length) == 4);

struct tRawSampleRecordHeader {
  BYTE tag[4];     // "SMPL"
  BYTE length[4];  // big-endian length of the frame data that follows
  BYTE width[2];
  BYTE height[2];
  BYTE packing[2];  // ePixelPacking

  DWORD Length() const { return ztc::ReadBe32(length); }
  WORD Width() const { return ztc::ReadBe16(width); }
  WORD Height() const { return ztc::ReadBe16(height); }
  ePixelPacking Packing() const { return ztc::ReadBe16(packing); }
};
static_assert(sizeof(tRawSampleRecordHeader) == 14);
static_assert(offsetof(tRawSampleRecordHeader, length) == 4);
static_assert(offsetof(tRawSampleRecordHeader, width) == 8);
static_assert(offsetof(tRawSampleRecordHeader, height) == 10);
static_assert(offsetof(tRawSampleRecordHeader, packing) == 12);

tSampleRecordHeader MakeSampleRecordHeader(DWORD length);
tRawSampleRecordHeader MakeRawSampleRecordHeader(DWORD length, WORD width, WORD height,
                                                 ePixelPacking packing);

// Readers test only the first letter of a record tag: any tag starting with 'S' counts as SMPL.
bool HasRecordTag(std::span<const BYTE> bytes);

// A record header at the start of the bytes; nothing when too few bytes or the tag does not start with 'S'.
std::optional<tSampleRecordHeader> ReadSampleRecordHeader(std::span<const BYTE> bytes);
std::optional<tRawSampleRecordHeader> ReadRawSampleRecordHeader(std::span<const BYTE> bytes);

enum class eRecordStatus {
  Record,     // a whole record; its data lies inside the bytes
  End,        // fewer bytes left than a record header
  BadTag,     // a record header whose tag does not start with 'S'
  Truncated,  // a record whose data runs past the end
};

struct tStreamRecord {
  std::size_t offset = 0;  // of the record header, from the start of the reader's bytes
  DWORD length = 0;
  WORD width = 0, height = 0;  // raw records only
  ePixelPacking packing = 0;   // raw records only
  std::span<const BYTE> data;
};

// Walks the records of a stream file held in memory (the bytes after the file header).
class StreamRecordReader {
 public:
  StreamRecordReader(std::span<const BYTE> records, bool rawRecords);

  // The next record; after anything but Record the reader stays where it is.
  eRecordStatus Next(tStreamRecord& record);
  std::size_t Position() const { return position_; }

 private:
  std::span<const BYTE> records_;
  bool raw_;
  std::size_t position_ = 0;
};
