#pragma once
// Decoding of JPEG2000 files that the system writes with OpenJPEG's own command-line decoder
// (opj_decompress, Debian package libopenjp2-tools), as an outside reader would open them.

#include <filesystem>
#include <vector>

namespace ztc::testing {

struct DecodedSize {
  int width = 0;
  int height = 0;
  bool operator==(const DecodedSize&) const = default;
};

// Decodes a file with opj_decompress into one PGX file per component; the size of each component, empty
// when it does not decode.
std::vector<DecodedSize> DecodeWithOpenJpeg(const std::filesystem::path& file);

}  // namespace ztc::testing
