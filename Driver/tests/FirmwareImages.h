#pragma once
// Firmware image files for the tests, as the firmware image tool writes them: a raw image (".kel") of
// encoder or decoder firmware and a combined encoder image (".vrd").

#include <cstdint>
#include <vector>

namespace tressil::testing {

std::vector<std::uint8_t> RawEncoderImage();
std::vector<std::uint8_t> RawDecoderImage();
std::vector<std::uint8_t> CombinedEncoderImage();

}  // namespace tressil::testing
