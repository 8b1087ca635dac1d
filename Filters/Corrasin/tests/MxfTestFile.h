/*
 * Appends key, length and value triplets to a byte vector, with the form of the length chosen by
 * the caller so that tests can cover each one.
 */
#pragma once
// Builds MXF-like KLV files in memory for the tests.

#include <array>
#include <vector>

#include "Filters/Corrasin/MxfPictureReader.h"

namespace corrasin_testing {

inline constexpr std::array<BYTE, 16> kPartitionKey = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01, 0x01,
                                                       0x0D, 0x01, 0x02, 0x01, 0x01, 0x02, 0x04, 0x00};

class MxfBuilder {
 public:
  MxfBuilder& Triplet(const std::array<BYTE, 16>& key, const std::vector<BYTE>& value,
                      int lengthForm = 0x83) {
    bytes_.insert(bytes_.end(), key.begin(), key.end());
    const std::size_t n = value.size();
    // Any form below 0x80 writes the size itself as the one length byte, so the value must be
    // shorter than 128 bytes.
    if (lengthForm < 0x80) {
      bytes_.push_back(static_cast<BYTE>(n));
    } else {
      const int count = lengthForm & 0x7F;
      bytes_.push_back(static_cast<BYTE>(lengthForm));
      // Highest byte first: 300 with 0x83 gives 83 00 01 2C.
      for (int i = count - 1; i >= 0; --i) bytes_.push_back(static_cast<BYTE>(n >> (8 * i)));
    }
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    return *this;
  }
  MxfBuilder& Picture(const std::vector<BYTE>& codeStream, int lengthForm = 0x83) {
    return Triplet(kMxfPictureElementKey, codeStream, lengthForm);
  }
  const std::vector<BYTE>& Build() const { return bytes_; }

 private:
  std::vector<BYTE> bytes_;
};

}  // namespace corrasin_testing
