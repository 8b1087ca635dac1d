// Firmware image files as the driver reads them: any bytes, up to the combined image's buffer and past it.
// Parsing must never read outside the bytes given, and every segment it returns must lie in the chip's
// writable ranges.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Driver/Logic/ChipAddressSpace.h"
#include "Driver/Logic/FirmwareImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tressil::FirmwareImage;
  std::vector<tressil::tFirmwareSegment> segments;
  // An exact copy, so that a read past the end is caught.
  const std::vector<UCHAR> bytes(data, data + size);
  if (FirmwareImage::ParseCombined(bytes.data(), bytes.size(), segments)) {
    if (segments.size() != 2 || size > FirmwareImage::kCombinedImageLimit) std::abort();
    for (const auto& segment : segments) {
      if (!tressil::ChipAddressSpace::IsWritableRange(segment.address, segment.words.size())) std::abort();
    }
  } else if (!segments.empty()) {
    std::abort();
  }
  if (FirmwareImage::ParseRaw(bytes.data(), bytes.size(), segments)) {
    if (segments.size() != 1 || segments[0].words.size() != (size + 3) / 4) std::abort();
  }
  return 0;
}
