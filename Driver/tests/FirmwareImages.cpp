/*
 * Runs the firmware image tool when a named image is not yet in the work directory and hands the
 * file's bytes to the tests; an empty vector stands for a failed run.
 */
#include "Driver/tests/FirmwareImages.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Platform/Testing/TestEnvironment.h"

namespace tressil::testing {
namespace {

// The images as the firmware image tool writes them for installation.
std::vector<std::uint8_t> ToolImage(const std::string& name) {
  const std::filesystem::path folder = ztc::testing::WorkDir() / "firmware-images";
  // A file left by an earlier call is reused, so the tool does not run again for it.
  if (!std::filesystem::exists(folder / name)) {
    const std::string command =
        "'" + (ztc::testing::BinaryDir() / "ztc_firmware_images").string() + "' '" + folder.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
  }
  // A file that cannot be opened also gives an empty vector.
  std::ifstream file(folder / name, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

}  // namespace

std::vector<std::uint8_t> RawEncoderImage() {
  return ToolImage("encType2.kel");
}

std::vector<std::uint8_t> RawDecoderImage() {
  return ToolImage("decType2.kel");
}

std::vector<std::uint8_t> CombinedEncoderImage() {
  return ToolImage("encType2.vrd");
}

}  // namespace tressil::testing
