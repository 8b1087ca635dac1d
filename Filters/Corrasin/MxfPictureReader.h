#pragma once
// Walks the KLV triplets of an MXF file (16-byte key, BER length, value) and presents each JPEG2000 picture
// element as a two-segment sample of the 720p two-chip mode: the same code-stream behind a chroma header
// (video mode 6) and again behind a luma header (video mode 5). After the last element the next read starts
// at the first one.
//
// Lengths are read in every BER form (short form below 0x80, long forms 0x81 to 0x88), both for the
// triplets passed over and for the picture elements, so that files whose metadata sets use short or
// two-byte lengths stay in step. The element length is checked against the sample buffer: an element that
// does not fit twice fails the read, which moves back to the first element.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "Filters/Corrasin/SourceFile.h"
#include "Filters/Corrasin/StreamRecordSource.h"

// The picture element key; byte 7 (the registry version) is not compared.
inline constexpr std::array<BYTE, 16> kMxfPictureElementKey = {
    0x06, 0x0E, 0x2B, 0x34, 0x01, 0x02, 0x01, 0x01, 0x0D, 0x01, 0x03, 0x01, 0x15, 0x01, 0x08, 0x00};

bool IsMxfPictureElementKey(std::span<const BYTE, 16> key);
// True when the bytes start with the KLV universal label prefix 06 0E 2B 34.
bool StartsWithKlvKey(std::span<const BYTE> bytes);

// Reads a BER length at the current position; nothing on a short read or an indefinite or over-long form.
std::optional<std::uint64_t> ReadBerLength(SourceFile& file);

// What a walk over every triplet of an MXF file found (the file source refuses a file that is not Playable).
enum class eMxfCheck {
  Playable,   // whole triplets up to the end of the file, at least one picture element
  NoPicture,  // no picture element
  BadLength,  // a length field in no BER form that can be read
  Cut,        // a triplet that runs past the end of the file
  TooLarge,   // a picture element that does not fit the sample buffer twice
};
struct tMxfCheck {
  eMxfCheck result = eMxfCheck::Playable;
  std::uint64_t offset = 0;  // of the triplet at fault
};
// Walks the file from offset 0; the file is left where it stood.
tMxfCheck CheckMxfFile(SourceFile& file, std::size_t sampleBufferSize);

class MxfPictureReader {
 public:
  MxfPictureReader(SourceFile& file, tSourceStatistics& statistics);

  // From offset 0: finds the first picture element and keeps the position just after its key.
  bool SeekFirstElement();
  // Reads the element at the current position into the buffer as a two-segment sample; its length in
  // `length`. False on another length form, a short read or an element that does not fit.
  bool ReadElement(std::span<BYTE> buffer, DWORD& length);

  std::uint64_t FirstElementPosition() const { return first_; }

 private:
  // From the current position: the position just after the next picture element key, or nothing (the
  // file then stands where the search began).
  std::optional<std::uint64_t> FindElement();
  void MoveToFirstElement() { file_.Seek(first_); }

  SourceFile& file_;
  tSourceStatistics& statistics_;
  std::uint64_t first_ = 0;
};
