/*
 * Assembles a stream file as a byte vector: the constructor writes the file header, then each call
 * appends one record and returns the builder for chaining. The form chosen at the start does not
 * limit what is appended, so the caller must match Record or RawRecord to it.
 */
#pragma once
// Builds stream files in memory for the tests with the shared record writers.

#include <cstring>
#include <vector>

#include "Filters/Common/StreamFile.h"

namespace corrasin_testing {

class StreamFileBuilder {
 public:
  explicit StreamFileBuilder(const tStreamFileHeader& header, eStreamFileForm form) {
    const auto bytes = StreamFileHeaderBytes(header, form);
    bytes_.assign(bytes.begin(), bytes.end());
  }
  static StreamFileBuilder Compressed(BYTE videoMode) {
    return StreamFileBuilder(MakeCompressedStreamFileHeader(videoMode), eStreamFileForm::Compressed);
  }
  static StreamFileBuilder Raw(BYTE frameRate = 60, BYTE fourth = 0x30) {
    return StreamFileBuilder(MakeRawStreamFileHeader(frameRate, fourth), eStreamFileForm::Uncompressed);
  }

  // An empty sample leaves just a record header with length 0, which is how tests make empty
  // records.
  StreamFileBuilder& Record(const std::vector<BYTE>& sample) {
    const tSampleRecordHeader header = MakeSampleRecordHeader(static_cast<DWORD>(sample.size()));
    Append(&header, sizeof header);
    Append(sample.data(), sample.size());
    return *this;
  }
  StreamFileBuilder& RawRecord(const std::vector<BYTE>& frame, WORD width, WORD height,
                               ePixelPacking packing) {
    const tRawSampleRecordHeader header =
        MakeRawSampleRecordHeader(static_cast<DWORD>(frame.size()), width, height, packing);
    Append(&header, sizeof header);
    Append(frame.data(), frame.size());
    return *this;
  }
  // Adds bytes without a record header, for broken records.
  StreamFileBuilder& Bytes(const std::vector<BYTE>& bytes) {
    Append(bytes.data(), bytes.size());
    return *this;
  }
  // Refers to the builder's own vector, so callers that build from a temporary must copy it.
  const std::vector<BYTE>& Build() const { return bytes_; }

 private:
  void Append(const void* data, std::size_t size) {
    const BYTE* p = static_cast<const BYTE*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
  }
  std::vector<BYTE> bytes_;
};

// Byte i is seed + 13 * i modulo 256: seed 1 gives 1, 14, 27. Different seeds make records
// distinguishable.
inline std::vector<BYTE> Pattern(std::size_t size, BYTE seed) {
  std::vector<BYTE> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<BYTE>(seed + i * 13);
  return bytes;
}

}  // namespace corrasin_testing
